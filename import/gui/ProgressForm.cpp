// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/gui/ProgressForm.h"

#include "platform/qt/FormFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace ql::gui {
namespace {

// While the window is shown, a window that cannot take input cannot be closed
// either: a close from the window manager would otherwise take the import
// form away in the middle of a save.
class CloseBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && !widget->isEnabled()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

struct ProgressState {
    std::unique_ptr<TProgressForm> form;
    std::vector<QPointer<QWidget>> disabled;
    std::unique_ptr<CloseBlocker> closeBlocker;
};

ProgressState& State()
{
    static ProgressState state;
    return state;
}

// The window the progress window belongs to: the application's main window,
// else the window in use.
QWidget* OwnerWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

void CentreOn(QWidget* form, QWidget* owner)
{
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

void DisableOtherWindows(ProgressState& state)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == state.form.get() || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        state.disabled.emplace_back(w);
    }
}

void PaintNow(QWidget* form)
{
    form->repaint();
    QCoreApplication::processEvents();
}

}  // namespace

TProgressForm::TProgressForm()
{
    setObjectName("ProgressForm");
    setWindowTitle(QString::fromUtf8("进度显示"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFont(qt::FormFont(qt::FormFace::Song, 12));
    setFixedSize(297, 81);

    // The raised face of a disabled button is the window's frame and background.
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(0, 0, 297, 81);
    SpeedButton1->setEnabled(false);

    lblTitle = new QLabel(QStringLiteral("lblTitle"), this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setGeometry(8, 8, 281, 15);

    Label1 = new QLabel(QString::fromUtf8("请稍候..."), this);
    Label1->setObjectName("Label1");
    Label1->move(8, 27);
    Label1->adjustSize();

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(8, 48, 281, 23);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);  // the percentage has a label of its own

    // The percentage, on the row of Label1, its right edge on the bar's right
    // edge; a longer text grows to the right. Its place is measured on "100%"
    // as well as on the four blanks it starts with: where the face's blanks
    // are narrower than its digits, a full bar's text still ends at the bar.
    lblPercent = new QLabel(QStringLiteral("100%"), Label1->parentWidget());
    lblPercent->setObjectName("lblPercent");
    const int full = lblPercent->sizeHint().width();
    lblPercent->setText(QStringLiteral("    "));
    lblPercent->adjustSize();
    const int room = std::max(lblPercent->width(), full);
    lblPercent->move(ProgressBar->x() + ProgressBar->width() - room, Label1->y());
}

void TProgressForm::SetPosition(int value)
{
    ProgressBar->setValue(std::clamp(value, ProgressBar->minimum(), ProgressBar->maximum()));
    lblPercent->setText(ProgressPercentText(value, ProgressBar->maximum()));
    lblPercent->adjustSize();
}

QString ProgressPercentText(long long value, int max)
{
    const long long den = std::max(max, 1);
    long long q = value * 100 / den;
    long long r = value * 100 % den;
    if (r < 0) {  // floor, so that negative values round the same way
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return QString::asprintf("%-3lld%%", q);
}

void ProgressOpen(const QString& title, int max)
{
    ProgressState& state = State();
    if (!state.form) {
        state.form = std::make_unique<TProgressForm>();
        QWidget* owner = OwnerWindow();
        CentreOn(state.form.get(), owner);
        state.form->winId();
        if (owner && owner->windowHandle())
            state.form->windowHandle()->setTransientParent(owner->windowHandle());
        state.closeBlocker = std::make_unique<CloseBlocker>();
        qApp->installEventFilter(state.closeBlocker.get());
    } else {
        state.form->raise();
    }
    TProgressForm& form = *state.form;
    form.lblTitle->setText(title);
    form.ProgressBar->setMaximum(std::max(max, 1));
    form.show();
    DisableOtherWindows(state);
    PaintNow(&form);
}

void ProgressSetPosition(int value)
{
    ProgressState& state = State();
    if (!state.form)
        return;
    state.form->SetPosition(value);
    PaintNow(state.form.get());
}

void ProgressSetTitle(const QString& title)
{
    ProgressState& state = State();
    if (!state.form)
        return;
    state.form->lblTitle->setText(title);
    PaintNow(state.form.get());
}

void ProgressClose()
{
    ProgressState& state = State();
    if (!state.form)
        return;
    for (const QPointer<QWidget>& w : state.disabled)
        if (w)
            w->setEnabled(true);
    state.disabled.clear();
    state.form->hide();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(state.closeBlocker.get());
    state.closeBlocker.reset();
    state.form.reset();
}

TProgressForm* ProgressWindow() { return State().form.get(); }

}  // namespace ql::gui
