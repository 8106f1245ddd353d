// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/gui/TauVevuVavividu.h"

#include "upgrade/gui/QtUiThread.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace ql::upgrade::gui {

namespace {

// Tests that run the program as a process follow its steps in the file
// QLQUERY_UPGRADE_LOG names; without it nothing is written.
TauUpgradeTrace TraceFromEnvironment()
{
    const char* path = std::getenv("QLQUERY_UPGRADE_LOG");
    return TraceToFile(path ? path : "");
}

}  // namespace

detail::TauVevuVavividuParts::TauVevuVavividuParts() : ui(QtUiThread::Acquire()) { }

TauVevuVavividu::TauVevuVavividu(QObject* parent, TauUpgradePlaces places)
    : QObject(parent), upgrade::TauVevuVavividu(*ui, screen, std::move(places), TraceFromEnvironment())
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
