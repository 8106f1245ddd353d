// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/TauCustomThread.h"
#include "upgrade/gui/QtUiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ql::upgrade {
namespace {

using gui::QtUiThread;
using namespace std::chrono_literals;

class TauCustomThreadTest : public ::testing::Test {
protected:
    bool WaitFor(const std::function<bool()>& done, uint32_t ms = 5000)
    {
        return ui->WaitWhileProcessing(done, ms) == UiThread::WaitResult::Done;
    }
    bool OnGui() const { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

    std::shared_ptr<QtUiThread> ui = QtUiThread::Acquire();
};

TEST_F(TauCustomThreadTest, DeliversOnTheUiThreadWhileTheWorkerWaits)
{
    TauCustomThread t(*ui);
    EXPECT_TRUE(t.Paused());
    EXPECT_FALSE(t.IsRunning());

    std::vector<std::string> order;
    bool workOnGui = true, callOnGui = false, doneOnGui = false;
    std::atomic<bool> done{false};
    t.OnRun = [&](TauCustomThread& self) {
        workOnGui = OnGui();
        int seen = 0;
        self.CallOnUiThread([&] {
            callOnGui = OnGui();
            order.push_back("call");
            seen = 1;
        });
        // The call has run by the time CallOnUiThread returns.
        order.push_back(seen == 1 ? "after call" : "call missing");
    };
    t.OnRunDone = [&](TauCustomThread& self) {
        doneOnGui = OnGui();
        EXPECT_TRUE(self.IsRunning());
        order.push_back("done");
        done = true;
    };
    ASSERT_TRUE(t.Run());
    ASSERT_TRUE(WaitFor([&] { return done && !t.IsRunning(); }));
    EXPECT_FALSE(workOnGui);
    EXPECT_TRUE(callOnGui);
    EXPECT_TRUE(doneOnGui);
    EXPECT_EQ(order, (std::vector<std::string>{"call", "after call", "done"}));
}

TEST_F(TauCustomThreadTest, AnErrorOfTheWorkIsReportedAndTheRunStillEnds)
{
    TauCustomThread t(*ui);
    std::vector<std::string> order;
    t.OnRun = [](TauCustomThread&) { throw std::runtime_error("boom"); };
    t.OnRunError = [&](TauCustomThread& self) {
        EXPECT_TRUE(OnGui());
        try {
            std::rethrow_exception(self.RunError());
        } catch (const std::runtime_error& e) {
            order.push_back(std::string("error ") + e.what());
        }
    };
    t.OnRunDone = [&](TauCustomThread&) { order.push_back("done"); };
    t.Run();
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"error boom", "done"}));

    // Without CatchErrors the error goes no further, and the run still ends.
    order.clear();
    t.CatchErrors = false;
    t.Run();
    ASSERT_TRUE(WaitFor([&] { return order.size() == 1; }));
    EXPECT_EQ(order, (std::vector<std::string>{"done"}));
}

TEST_F(TauCustomThreadTest, AReplacedRunDeliversNothingMore)
{
    TauCustomThread t(*ui);
    std::atomic<int> firstCalls{0};
    bool firstDone = false;
    t.OnRun = [&](TauCustomThread& self) {
        while (!self.StopRequested()) {
            self.CallOnUiThread([&] { ++firstCalls; });
            std::this_thread::sleep_for(1ms);
        }
    };
    t.OnRunDone = [&](TauCustomThread&) { firstDone = true; };
    t.Run();
    ASSERT_TRUE(WaitFor([&] { return firstCalls > 3; }));

    bool secondDone = false;
    t.OnRun = [](TauCustomThread&) {};
    t.OnRunDone = [&](TauCustomThread&) { secondDone = true; };
    t.Run();
    const int atReplace = firstCalls;
    ASSERT_TRUE(WaitFor([&] { return secondDone; }));
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(firstCalls, atReplace);
    EXPECT_FALSE(firstDone);
}

TEST_F(TauCustomThreadTest, RunFromInsideTheEndNotificationStartsAFreshRun)
{
    TauCustomThread t(*ui);
    int runs = 0;
    std::vector<std::thread::id> workers;
    std::mutex mu;
    t.OnRun = [&](TauCustomThread&) {
        std::lock_guard lock(mu);
        workers.push_back(std::this_thread::get_id());
    };
    t.OnRunDone = [&](TauCustomThread& self) {
        if (++runs < 3)
            self.Run();  // the worker that delivers this is still blocked in it
    };
    t.Run();
    ASSERT_TRUE(WaitFor([&] { return runs == 3 && !t.IsRunning(); }));
    std::lock_guard lock(mu);
    ASSERT_EQ(workers.size(), 3u);
    EXPECT_NE(workers[0], workers[1]);
}

TEST_F(TauCustomThreadTest, BlockingRunKeepsEventsFlowingAndHonoursItsLimit)
{
    TauCustomThread t(*ui);
    t.BlockUntilDone = true;
    t.OnRun = [](TauCustomThread&) { std::this_thread::sleep_for(50ms); };
    bool timerFired = false;
    QTimer::singleShot(5, [&] { timerFired = true; });
    EXPECT_TRUE(t.Run());
    EXPECT_TRUE(timerFired);  // the caller's events ran during the wait
    EXPECT_FALSE(t.IsRunning());

    // A run that outlives the limit: the handler decides.
    t.BlockTimeoutMs = 50;
    t.OnRun = [](TauCustomThread& self) {
        while (!self.StopRequested())
            std::this_thread::sleep_for(1ms);
    };
    int expired = 0;
    t.OnWaitExpired = [&](TauCustomThread&, bool& terminate) {
        ++expired;
        terminate = expired == 2;
    };
    EXPECT_TRUE(t.Run());  // kept going
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Run());  // replaced the first, then terminated
    EXPECT_EQ(expired, 2);
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(TauCustomThreadTest, StopRequestAndPauseReachTheWork)
{
    TauCustomThread t(*ui);
    std::atomic<int> loops{0};
    std::atomic<bool> ended{false};
    t.OnRun = [&](TauCustomThread& self) {
        while (!self.StopRequested()) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
        ended = true;
    };
    t.Run();
    ASSERT_TRUE(WaitFor([&] { return loops > 2; }));
    t.Pause();
    EXPECT_TRUE(t.Paused());
    WaitFor([] { return false; }, 20);
    const int paused = loops;
    WaitFor([] { return false; }, 50);
    EXPECT_LE(loops, paused + 1);
    t.Continue();
    EXPECT_FALSE(t.Paused());
    ASSERT_TRUE(WaitFor([&] { return loops > paused + 2; }));
    t.RequestStop();
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
}

TEST_F(TauCustomThreadTest, DestroyingWhileTheWorkerWaitsOnTheUiThreadDoesNotHang)
{
    std::atomic<int> calls{0};
    {
        TauCustomThread t(*ui);
        t.OnRun = [&](TauCustomThread& self) {
            while (!self.StopRequested())
                self.CallOnUiThread([&] { ++calls; });
        };
        t.Run();
        ASSERT_TRUE(WaitFor([&] { return calls > 5; }));
    }
    const int atEnd = calls;
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(calls, atEnd);
}

TEST_F(TauCustomThreadTest, FreeOwnerWhenDoneDestroysTheOwnerAfterTheEnd)
{
    auto* t = new TauCustomThread(*ui);
    bool ownerGone = false, done = false;
    t->FreeOwnerWhenDone = true;
    t->OnRunDone = [&](TauCustomThread&) { done = true; };
    t->DestroyOwner = [&, t] {
        EXPECT_TRUE(done);
        delete t;  // the owner takes its components with it
        ownerGone = true;
    };
    t->Run();
    ASSERT_TRUE(WaitFor([&] { return ownerGone; }));
}

TEST(ThreadPriority, MapsToTheStoredNumbers)
{
    const std::pair<TThreadPriority, int> table[] = {
        {TThreadPriority::tpIdle, -15},        {TThreadPriority::tpLowest, -2}, {TThreadPriority::tpLower, -1},
        {TThreadPriority::tpNormal, 0},        {TThreadPriority::tpHigher, 1},  {TThreadPriority::tpHighest, 2},
        {TThreadPriority::tpTimeCritical, 15},
    };
    for (const auto& [p, n] : table) {
        EXPECT_EQ(PriorityNumber(p), n);
        EXPECT_EQ(PriorityFromNumber(n), p);
    }
    EXPECT_EQ(PriorityFromNumber(7), TThreadPriority::tpNormal);
}

}  // namespace
}  // namespace ql::upgrade
