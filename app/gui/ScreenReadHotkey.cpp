// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ScreenReadHotkey.h"

#include "app/ScreenReadTexts.h"
#include "platform/qt/FormParts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <string_view>

namespace ql::gui {
namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Esc alone rejects the dialog instead of reaching the key field.
class EscapeRejects : public QObject {
public:
    explicit EscapeRejects(QDialog* dialog) : QObject(dialog), dialog_(dialog) { }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (event->type() == QEvent::KeyPress)
            dialog_->reject();
        event->accept();
        return true;
    }

private:
    QDialog* dialog_;
};

}  // namespace

std::optional<QKeySequence> AskReadScreenHotkey(QWidget* parent, const QKeySequence& current, const QString& note)
{
    QDialog dialog(parent);
    dialog.setObjectName("dlg_ReadScreenHotkey");
    dialog.setWindowTitle(U(ReadScreenCaption));
    dialog.setMinimumWidth(360);
    auto* layout = new QVBoxLayout(&dialog);
    if (!note.isEmpty()) {
        auto* label = new QLabel(note, &dialog);
        label->setObjectName("lbl_ReadScreenHotkeyNote");
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addWidget(new QLabel(U(HotkeyDialogPrompt), &dialog));
    auto* keys = new QKeySequenceEdit(current, &dialog);
    keys->setObjectName("edt_ReadScreenHotkey");
    keys->setClearButtonEnabled(true);
    layout->addWidget(keys);
    // Why the key pressed cannot be the hotkey; empty while it can.
    auto* reason = new QLabel(&dialog);
    reason->setObjectName("lbl_ReadScreenHotkeyReason");
    reason->setWordWrap(true);
    qt::SetTextColour(reason, QColor(255, 0, 0), dialog.palette().color(QPalette::Window));
    layout->addWidget(reason);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // One combination of keys: the first of what was pressed.
    const auto chosen = [keys] {
        return keys->keySequence().isEmpty() ? QKeySequence() : QKeySequence(keys->keySequence()[0]);
    };
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto judge = [&] {
        const HotkeyVerdict verdict = CheckHotkey(chosen());
        reason->setText(HotkeyVerdictText(verdict, chosen().toString(QKeySequence::NativeText)));
        ok->setEnabled(HotkeyAllowed(verdict));
        // A wrapped reason needs more lines than the dialog had: it grows to
        // show the whole of it.
        dialog.adjustSize();
    };
    // The edit tells its new keys only once the player has stopped pressing
    // for a second; its text changes with each key.
    QObject::connect(keys, &QKeySequenceEdit::keySequenceChanged, &dialog, judge);
    if (auto* text = keys->findChild<QLineEdit*>())
        QObject::connect(text, &QLineEdit::textChanged, &dialog, judge);
    judge();
    // The key field would take Esc as the new key; here it cancels, as in
    // any dialog. With Ctrl, Alt or Super it is a key like the others.
    auto* escape = new EscapeRejects(&dialog);
    keys->installEventFilter(escape);
    for (QWidget* inner : keys->findChildren<QWidget*>())
        inner->installEventFilter(escape);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen();
}

QString HotkeyVerdictText(HotkeyVerdict verdict, const QString& keys)
{
    const std::string k = keys.toStdString();
    switch (verdict) {
    case HotkeyVerdict::Allowed:
    case HotkeyVerdict::NoHotkey: return {};
    case HotkeyVerdict::TypesText: return QString::fromStdString(HotkeyTypesTextText(k));
    case HotkeyVerdict::MovesCaret: return QString::fromStdString(HotkeyMovesCaretText(k));
    case HotkeyVerdict::NeedsModifier: return QString::fromStdString(HotkeyNeedsModifierText(k));
    case HotkeyVerdict::ModifierOnly: return U(HotkeyModifierOnlyText);
    case HotkeyVerdict::CannotGrab: return QString::fromStdString(HotkeyCannotGrabText(k));
    }
    return {};
}

QString ReadScreenMenuText(const QString& keys)
{
    return U(ReadScreenMenuCaption) + (keys.isEmpty() ? QString() : QLatin1Char('\t') + keys);
}

QString HotkeyRefusalText(qt::HotkeyResult result, const QString& keys)
{
    switch (result) {
    case qt::HotkeyResult::Grabbed: return {};
    case qt::HotkeyResult::Taken: return QString::fromStdString(HotkeyTakenText(keys.toStdString()));
    case qt::HotkeyResult::UnknownKey: return QString::fromStdString(HotkeyUnknownText(keys.toStdString()));
    case qt::HotkeyResult::Unavailable: return U(HotkeyUnavailableText);
    }
    return {};
}

}  // namespace ql::gui
