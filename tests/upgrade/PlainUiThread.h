// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/http/UiThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ql::test {

// The user interface thread without a toolkit: the thread that made it, which
// runs the workers' calls while it waits. Quit() ends the waits in progress,
// as the application quitting ends its event loops; later waits run as usual.
class PlainUiThread final : public upgrade::UiThread {
public:
    bool IsCurrent() const override { return std::this_thread::get_id() == owner_; }

    void Call(const std::function<void()>& fn) override
    {
        if (IsCurrent()) {
            fn();
            return;
        }
        Pending call{&fn};
        std::unique_lock lock(mu_);
        queue_.push_back(&call);
        cv_.notify_all();
        cv_.wait(lock, [&] { return call.done; });
    }

    void ServeCalls() override
    {
        std::unique_lock lock(mu_);
        while (!queue_.empty()) {
            Pending* call = queue_.front();
            queue_.pop_front();
            lock.unlock();
            (*call->fn)();
            lock.lock();
            call->done = true;
            cv_.notify_all();
        }
    }

    WaitResult WaitWhileProcessing(const std::function<bool()>& done, uint32_t timeoutMs) override
    {
        const auto start = std::chrono::steady_clock::now();
        const int generation = quits_;
        for (;;) {
            ServeCalls();
            if (done())
                return WaitResult::Done;
            if (quits_ != generation)
                return WaitResult::Terminated;
            if (timeoutMs != 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
                return WaitResult::TimedOut;
            std::unique_lock lock(mu_);
            cv_.wait_for(lock, std::chrono::milliseconds(2), [this] { return !queue_.empty(); });
        }
    }

    void Quit() { ++quits_; }

private:
    struct Pending {
        const std::function<void()>* fn;
        bool done = false;
    };
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Pending*> queue_;
    std::atomic<int> quits_{0};
};

}  // namespace ql::test
