// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/http/UiThread.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ql::upgrade {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The priority numbers the settings are stored with (-15 ... 15); a number
// outside the table reads as tpNormal.
int PriorityNumber(TThreadPriority p);
TThreadPriority PriorityFromNumber(int n);

struct TauEventThread;

// Runs one piece of work (OnRun) at a time on a fresh std::thread and reports
// its end (OnRunDone) and errors (OnRunError) on the user interface thread.
//
// Threads are never killed. Each run carries its own state object; replacing a
// run (Run again, KillAndRenew) marks the old one stale and asks it to stop:
// from then on it delivers nothing, and it is joined later, or detached when
// it is blocked in a call the user interface thread is still running.
class TauCustomThread {
public:
    using Event = std::function<void(TauCustomThread&)>;

    explicit TauCustomThread(UiThread& ui);
    ~TauCustomThread();
    TauCustomThread(const TauCustomThread&) = delete;
    TauCustomThread& operator=(const TauCustomThread&) = delete;

    // Settings.
    bool CatchErrors = true;
    bool FreeOwnerWhenDone = false;
    bool BlockUntilDone = false;
    uint32_t BlockTimeoutMs = 0;
    std::function<void(TauCustomThread&, bool& Terminate)> OnWaitExpired;
    // Destroys the component's owner; used with FreeOwnerWhenDone.
    std::function<void()> DestroyOwner;

    // Work events; a run takes the values they have when it starts.
    Event OnRun;       // worker thread
    Event OnRunError;  // user interface thread
    Event OnRunDone;   // user interface thread

    // Applies the suspended state after set-up (a component made in code
    // stays suspended until its first Run either way).
    bool StartSuspended() const { return startSuspended_; }
    void SetStartSuspended(bool v);

    bool Run();
    // From the work: runs fn on the user interface thread and waits. Does
    // nothing once the run has been replaced or the component is going away.
    // An exception of fn is raised again here unless CatchErrors.
    void CallOnUiThread(const std::function<void()>& fn);
    // Reaches the work at its next StopRequested() check, also when asked for
    // before its thread has begun.
    void RequestStop();
    // Replaces the run by a fresh suspended one; the old run stops delivering.
    // Called by the work itself it leaves the component idle; the work must
    // then return at once.
    void KillAndRenew();
    // Pausing is cooperative: the work waits at its next StopRequested() check.
    void Pause();
    void Continue();

    bool IsRunning() const;
    // On the worker: whether its own run should stop (also when replaced). Waits
    // there while the run is paused.
    bool StopRequested() const;
    // On a worker: whether the run it belongs to should stop; needs no
    // component, so a replaced run can ask after its component has gone.
    static bool WorkerStopRequested();
    // On a worker: whether its run has been replaced (it must deliver nothing
    // and touch nothing but its own state).
    static bool WorkerReplaced();
    // Replaces the run and waits for every thread of the component to end;
    // for destructors of components that hold work state.
    void Shutdown();
    bool Paused() const;
    TThreadPriority Priority() const { return priority_; }
    void SetPriority(TThreadPriority p);

    // The exception OnRunError is reporting, while it runs.
    std::exception_ptr RunError() const { return runError_; }

    UiThread& Ui() const { return ui_; }

private:
    std::shared_ptr<TauEventThread> Current() const;
    std::shared_ptr<TauEventThread> Fresh() const;
    void ThreadRoutine(const std::shared_ptr<TauEventThread>& run);
    void EndStep(const std::shared_ptr<TauEventThread>& run);
    void ReapRetired(bool all);
    void Retire(const std::shared_ptr<TauEventThread>& run);

    UiThread& ui_;
    bool startSuspended_ = true;
    TThreadPriority priority_ = TThreadPriority::tpNormal;
    std::exception_ptr runError_;
    mutable std::mutex mu_;
    std::shared_ptr<TauEventThread> current_;
    std::vector<std::shared_ptr<TauEventThread>> retired_;
    bool destroying_ = false;
};

}  // namespace ql::upgrade
