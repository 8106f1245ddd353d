#include "upgrade/gui/TauVevuVavividu.h"

#include "upgrade/gui/QtUiThread.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace ql::upgrade::gui {

detail::TauVevuVavividuParts::TauVevuVavividuParts() : ui(QtUiThread::Acquire()) {}

TauVevuVavividu::TauVevuVavividu(QObject* parent, TauUpgradePlaces places)
    : QObject(parent), upgrade::TauVevuVavividu(*ui, screen, std::move(places))
{
    screen.SetMainWindow(qobject_cast<QWidget*>(parent));
    checkTimer_ = new QTimer(this);
    connect(checkTimer_, &QTimer::timeout, this, [this] { AutoCheckTimerFired(); });
    // Quitting ends the nested waits (questions, the finished wizard) with
    // the cautious answer; the upgrade must not go on from there.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { Terminate(); });
}

TauVevuVavividu::~TauVevuVavividu()
{
    checkTimer_->stop();
    Terminate();
}

void TauVevuVavividu::ScheduleCheck(int delayMs)
{
    if (delayMs > 0)
        checkTimer_->start(delayMs);
    else
        checkTimer_->stop();
}

void TauVevuVavividu::Loaded(const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    Loaded(args);
}

}  // namespace ql::upgrade::gui
