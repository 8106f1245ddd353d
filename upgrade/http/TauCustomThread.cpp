// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/TauCustomThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace ql::upgrade {

namespace {

struct PriorityRow {
    TThreadPriority priority;
    int number;  // the stored priority number
    int nice;    // what stands in for it on Linux: the thread's nice value
};

constexpr PriorityRow kPriorities[] = {
    {TThreadPriority::tpIdle, -15, 19},         {TThreadPriority::tpLowest, -2, 10},
    {TThreadPriority::tpLower, -1, 5},          {TThreadPriority::tpNormal, 0, 0},
    {TThreadPriority::tpHigher, 1, -5},         {TThreadPriority::tpHighest, 2, -10},
    {TThreadPriority::tpTimeCritical, 15, -20},
};

const PriorityRow& Row(TThreadPriority p)
{
    for (const auto& r : kPriorities)
        if (r.priority == p)
            return r;
    return kPriorities[3];
}

}  // namespace

int PriorityNumber(TThreadPriority p) { return Row(p).number; }

TThreadPriority PriorityFromNumber(int n)
{
    for (const auto& r : kPriorities)
        if (r.number == n)
            return r.priority;
    return TThreadPriority::tpNormal;
}

// One run: its std::thread and everything the worker touches, shared between
// the component and the thread so that a replaced run can finish on its own.
struct TauEventThread {
    UiThread* ui = nullptr;
    std::thread thread;
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> stale{false};  // replaced: delivers nothing more
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
    std::atomic<int> inUiCall{0};  // the UI thread is running one of its calls
    std::atomic<pid_t> tid{0};
    std::atomic<int> nice{0};
    bool catchErrors = true;
    TauCustomThread::Event onRun, onRunError, onRunDone;
    std::exception_ptr pendingError;
    std::mutex pauseMu;
    std::condition_variable pauseCv;
    int pauseCount = 1;  // created paused
};

namespace {

thread_local TauEventThread* tlRun = nullptr;

void ApplyNice(TauEventThread& run)
{
    const pid_t tid = run.tid.load();
    // Raising the priority needs privileges; without them the thread simply
    // keeps the normal one.
    if (tid != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), run.nice.load());
}

// Runs fn on the UI thread for `run`, unless the run has been replaced.
void CallFor(TauEventThread& run, const std::function<void()>& fn)
{
    if (run.stale)
        return;
    if (run.ui->IsCurrent()) {
        fn();
        return;
    }
    run.ui->Call([&run, &fn] {
        // Checked here, on the UI thread, where runs are replaced.
        if (run.stale)
            return;
        ++run.inUiCall;
        try {
            fn();
        } catch (...) {
            run.pendingError = std::current_exception();
        }
        --run.inUiCall;
    });
    if (run.pendingError) {
        auto e = run.pendingError;
        run.pendingError = nullptr;
        if (!run.catchErrors)
            std::rethrow_exception(e);
    }
}

}  // namespace

TauCustomThread::TauCustomThread(UiThread& ui) : ui_(ui), current_(Fresh()) { }

TauCustomThread::~TauCustomThread()
{
    {
        std::lock_guard lock(mu_);
        destroying_ = true;
    }
    Shutdown();
}

std::shared_ptr<TauEventThread> TauCustomThread::Fresh() const
{
    auto run = std::make_shared<TauEventThread>();
    run->ui = &ui_;
    run->nice = Row(priority_).nice;
    return run;
}

std::shared_ptr<TauEventThread> TauCustomThread::Current() const
{
    std::lock_guard lock(mu_);
    return current_;
}

void TauCustomThread::SetStartSuspended(bool v)
{
    startSuspended_ = v;
    if (v != Paused())
        v ? Pause() : Continue();
}

bool TauCustomThread::Run()
{
    if (ui_.IsCurrent())
        ReapRetired(false);
    KillAndRenew();
    auto run = Current();
    run->catchErrors = CatchErrors;
    run->onRun = OnRun;
    run->onRunError = OnRunError;
    run->onRunDone = OnRunDone;
    Continue();
    if (!BlockUntilDone)
        return true;
    const auto result = ui_.WaitWhileProcessing([run] { return run->finished || run->stale; }, BlockTimeoutMs);
    if (result != UiThread::WaitResult::TimedOut)
        return true;
    bool terminate = true;
    if (OnWaitExpired)
        OnWaitExpired(*this, terminate);
    if (terminate)
        KillAndRenew();
    return !terminate;
}

void TauCustomThread::ThreadRoutine(const std::shared_ptr<TauEventThread>& run)
{
    // Only `run` is safe to touch once it is stale: the component may be gone.
    tlRun = run.get();
    run->tid = gettid();
    if (run->nice != 0)
        ApplyNice(*run);
    // A stop asked for before the thread got here is the work's to see at its
    // first check: skipping the work would also skip the clean-up it does then.
    if (run->onRun && !run->stale) {
        try {
            run->onRun(*this);
        } catch (...) {
            // Without CatchErrors the exception ends here: the run still ends normally.
            if (run->catchErrors && run->onRunError && !run->stale) {
                const auto err = std::current_exception();
                try {
                    CallFor(*run, [this, run, err] {
                        runError_ = err;
                        run->onRunError(*this);
                        runError_ = nullptr;
                    });
                } catch (...) { }
            }
        }
    }
    if (run->onRunDone && !run->stale) {
        try {
            EndStep(run);
        } catch (...) { }
    }
    run->running = false;
    run->finished = true;
    tlRun = nullptr;
}

void TauCustomThread::EndStep(const std::shared_ptr<TauEventThread>& run)
{
    CallFor(*run, [this, run] {
        {
            std::lock_guard lock(mu_);
            if (destroying_)
                return;
        }
        try {
            run->onRunDone(*this);
        } catch (...) {
            if (!run->catchErrors)
                throw;
            // The handler may have destroyed the component; a destroyed one marked the run stale.
            if (!run->stale && run->onRunError) {
                runError_ = std::current_exception();
                run->onRunError(*this);
                runError_ = nullptr;
            }
        }
        if (!run->stale && FreeOwnerWhenDone && DestroyOwner) {
            KillAndRenew();
            auto destroy = DestroyOwner;
            destroy();
        }
    });
}

void TauCustomThread::CallOnUiThread(const std::function<void()>& fn)
{
    if (tlRun) {
        CallFor(*tlRun, fn);
        return;
    }
    ui_.Call(fn);
}

void TauCustomThread::RequestStop() { Current()->stopRequested = true; }

void TauCustomThread::KillAndRenew()
{
    std::shared_ptr<TauEventThread> old;
    {
        std::lock_guard lock(mu_);
        old = current_;
        current_ = Fresh();
    }
    old->stale = true;
    old->stopRequested = true;
    {
        std::lock_guard lock(old->pauseMu);
        old->pauseCount = 0;
    }
    old->pauseCv.notify_all();
    if (old->started) {
        std::lock_guard lock(mu_);
        retired_.push_back(old);
    }
    if (ui_.IsCurrent() && tlRun == nullptr)
        ReapRetired(false);
}

void TauCustomThread::ReapRetired(bool all)
{
    std::vector<std::shared_ptr<TauEventThread>> runs;
    {
        std::lock_guard lock(mu_);
        runs.swap(retired_);
    }
    std::vector<std::shared_ptr<TauEventThread>> keep;
    const bool onUi = ui_.IsCurrent();
    for (auto& run : runs) {
        if (run->thread.get_id() == std::this_thread::get_id()) {
            keep.push_back(run);  // a worker that replaced itself; joined later
            continue;
        }
        if (run->finished) {
            run->thread.join();
            continue;
        }
        if (!all) {
            keep.push_back(run);
            continue;
        }
        if (onUi && run->inUiCall > 0) {
            // Its call is on our own stack: it cannot end before we return.
            // It only touches its own state from here on.
            run->thread.detach();
            continue;
        }
        while (!run->finished) {
            if (onUi)
                ui_.ServeCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run->thread.join();
    }
    std::lock_guard lock(mu_);
    retired_.insert(retired_.end(), keep.begin(), keep.end());
}

void TauCustomThread::Pause()
{
    auto run = Current();
    std::lock_guard lock(run->pauseMu);
    ++run->pauseCount;
}

void TauCustomThread::Continue()
{
    auto run = Current();
    bool start = false;
    {
        std::lock_guard lock(run->pauseMu);
        if (run->pauseCount > 0)
            --run->pauseCount;
        start = run->pauseCount == 0 && !run->started;
        if (start)
            run->started = true;
    }
    run->pauseCv.notify_all();
    if (!start)
        return;
    // Running from here on, not from when the thread is first scheduled: a
    // stop asked for in between must find the run it is meant for.
    run->running = true;
    run->thread = std::thread([this, run] { ThreadRoutine(run); });
}

bool TauCustomThread::IsRunning() const { return Current()->running; }

bool TauCustomThread::StopRequested() const
{
    if (tlRun)
        return WorkerStopRequested();
    return Current()->stopRequested;
}

bool TauCustomThread::WorkerStopRequested()
{
    TauEventThread* run = tlRun;
    if (!run)
        return false;
    {
        std::unique_lock lock(run->pauseMu);
        run->pauseCv.wait(lock, [run] { return run->pauseCount == 0 || run->stale; });
    }
    return run->stopRequested || run->stale;
}

bool TauCustomThread::WorkerReplaced() { return tlRun && tlRun->stale; }

void TauCustomThread::Shutdown()
{
    KillAndRenew();
    ReapRetired(true);
}

bool TauCustomThread::Paused() const
{
    auto run = Current();
    std::lock_guard lock(run->pauseMu);
    return run->pauseCount > 0;
}

void TauCustomThread::SetPriority(TThreadPriority p)
{
    priority_ = p;
    auto run = Current();
    run->nice = Row(p).nice;
    if (run->running)
        ApplyNice(*run);
}

}  // namespace ql::upgrade
