// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ScreenReadHotkey.h"

#include "app/ScreenReadTexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QVBoxLayout>

#include <string_view>

namespace ql::gui {
namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

std::optional<QKeySequence> AskReadScreenHotkey(QWidget* parent, const QKeySequence& current)
{
    QDialog dialog(parent);
    dialog.setObjectName("dlg_ReadScreenHotkey");
    dialog.setWindowTitle(U(ReadScreenCaption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(U(HotkeyDialogPrompt), &dialog));
    auto* keys = new QKeySequenceEdit(current, &dialog);
    keys->setObjectName("edt_ReadScreenHotkey");
    layout->addWidget(keys);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // One combination of keys: the first of what was pressed.
    return keys->keySequence().isEmpty() ? QKeySequence() : QKeySequence(keys->keySequence()[0]);
}

QString ReadScreenMenuText(const QString& keys)
{
    return U(ReadScreenMenuCaption) + (keys.isEmpty() ? QString() : QLatin1Char('\t') + keys);
}

QString HotkeyRefusalText(qt::HotkeyResult result, const QString& keys)
{
    switch (result) {
    case qt::HotkeyResult::Grabbed:
        return {};
    case qt::HotkeyResult::Taken:
        return QString::fromStdString(HotkeyTakenText(keys.toStdString()));
    case qt::HotkeyResult::UnknownKey:
        return QString::fromStdString(HotkeyUnknownText(keys.toStdString()));
    case qt::HotkeyResult::Unavailable:
        return U(HotkeyUnavailableText);
    }
    return {};
}

}  // namespace ql::gui
