// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/http/UiThread.h"

#include <QObject>

#include <memory>

namespace ql::upgrade::gui {

// The user interface thread for the upgrade's workers: an object living on the
// GUI thread; a worker reaches it through a blocking queued call, so the call
// runs there while the worker waits. One serves every component of the process.
class QtUiThread final : public QObject, public UiThread {
    Q_OBJECT
public:
    // The process-wide instance, made on the GUI thread by the first component
    // that asks and destroyed with the last one.
    static std::shared_ptr<QtUiThread> Acquire();

    QtUiThread();
    ~QtUiThread() override;

    bool IsCurrent() const override;
    void Call(const std::function<void()>& fn) override;
    void ServeCalls() override;
    WaitResult WaitWhileProcessing(const std::function<bool()>& done, uint32_t timeoutMs) override;
};

}  // namespace ql::upgrade::gui
