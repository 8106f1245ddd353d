// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/TauVevuVavividu.h"
#include "upgrade/gui/QtUpgradeScreen.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QTimer;

namespace ql::upgrade::gui {

class QtUiThread;

namespace detail {
// What the component needs before its core is made: the process's user
// interface thread and the screen of forms.
struct TauVevuVavividuParts {
    TauVevuVavividuParts();
    std::shared_ptr<QtUiThread> ui;
    QtUpgradeScreen screen;
};
}  // namespace detail

// The upgrade component on a window: the core with the program's forms as
// its screen, its automatic check on a timer of the event loop. The program
// ending (the application quitting) ends every wait and abandons an upgrade
// not yet handed over, as an abort does.
class TauVevuVavividu : public QObject, private detail::TauVevuVavividuParts, public upgrade::TauVevuVavividu {
    Q_OBJECT
public:
    // The parent's window is the one a hand-over closes.
    explicit TauVevuVavividu(QObject* parent = nullptr, TauUpgradePlaces places = TauUpgradePlaces::Current());
    ~TauVevuVavividu() override;

    using upgrade::TauVevuVavividu::Loaded;
    void Loaded(const QStringList& arguments);

    QtUpgradeScreen& Screen() { return screen; }

protected:
    void ScheduleCheck(int delayMs) override;

private:
    QTimer* checkTimer_ = nullptr;
};

}  // namespace ql::upgrade::gui
