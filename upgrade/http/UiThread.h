// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace ql::upgrade {

// The user interface thread as the upgrade's worker threads see it. The GUI
// provides the one implementation (upgrade/gui/QtUiThread.h); the core only
// needs to run a routine there and wait for it.
class UiThread {
public:
    virtual ~UiThread() = default;

    // True when called on the user interface thread.
    virtual bool IsCurrent() const = 0;

    // Runs `fn` on the user interface thread and returns once it has returned.
    // On that thread itself it simply calls `fn`.
    virtual void Call(const std::function<void()>& fn) = 0;

    // On the user interface thread: runs the calls that workers are blocked on,
    // and nothing else, so a thread can be waited for without a deadlock.
    virtual void ServeCalls() = 0;

    enum class WaitResult { Done, TimedOut, Terminated };
    // On the user interface thread: keeps processing events until `done`
    // holds, `timeoutMs` has passed (0: no limit) or the application quits.
    virtual WaitResult WaitWhileProcessing(const std::function<bool()>& done, uint32_t timeoutMs) = 0;
};

}  // namespace ql::upgrade
