// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include "platform/ApplicationDir.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUser.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace ql::qt {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr char kHelper[] = "ql_single_instance_helper";

// Each test gets its own runtime directory, so the lock and the socket live
// in a temporary folder and the tests never meet a real running program.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir_.Path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime_); }

    // Runs the helper as a second copy while this process keeps serving.
    test::ToolResult RunSecond(const std::string& program)
    {
        ChildProcess second(program, {"second", "guard"});
        std::optional<int> code;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!(code = second.Wait(0ms)) && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return {code.value_or(-1), second.Out(), second.Err()};
    }

    test::TempDir dir_;
    QByteArray oldRuntime_;
};

TEST_F(SingleInstanceTest, FirstCopyHoldsTheLockInTheRuntimeDirAndListens)
{
    SingleInstance first(QStringLiteral("guard"));
    EXPECT_TRUE(first.IsFirst());
    EXPECT_TRUE(first.IsFirst());  // decided once
    EXPECT_EQ(first.LockFilePath().toStdString(), dir_.File("guard"));
    EXPECT_TRUE(QFileInfo(first.ServerPath()).exists());

    // A second object is a second copy, even in the same process: the lock
    // belongs to the open file, not to the process.
    SingleInstance again(QStringLiteral("guard"));
    EXPECT_FALSE(again.IsFirst());
}

TEST_F(SingleInstanceTest, SecondProcessAsksTheFirstToRaise)
{
    SingleInstance first(QStringLiteral("guard"));
    ASSERT_TRUE(first.IsFirst());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    const test::ToolResult r = RunSecond(kHelper);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("second\nasked 1\npath " + ExecutablePath() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, CopyFromAnotherDirectoryIsRefusedAndStillRaises)
{
    test::TempDir elsewhere;
    const std::string copy = elsewhere.File(kHelper);
    std::filesystem::copy_file(test::BinPath(kHelper), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    SingleInstance first(QStringLiteral("guard"));
    ASSERT_TRUE(first.IsFirst());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const test::ToolResult r = RunSecond(copy);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("second\nasked 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, FirstCopyInAnotherProcessIsReachedAndRaised)
{
    ChildProcess first(kHelper, {"first", "guard"});
    ASSERT_TRUE(first.WaitForOut("first\n", 10s)) << first.Out() << first.Err();

    SingleInstance second(QStringLiteral("guard"));
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.AskFirstToRaise());
    EXPECT_EQ(second.RunningExecutablePath().toStdString(), test::BinPath(kHelper));
    EXPECT_TRUE(first.WaitForOut("raised\n", 5s)) << first.Out();
}

TEST_F(SingleInstanceTest, KilledFirstCopyLeavesNeitherLockNorSocketInTheWay)
{
    {
        ChildProcess first(kHelper, {"first", "guard"});
        ASSERT_TRUE(first.WaitForOut("first\n", 10s)) << first.Err();
        SingleInstance blocked(QStringLiteral("guard"));
        EXPECT_FALSE(blocked.IsFirst());
        first.Signal(SIGKILL);
        ASSERT_EQ(first.Wait(5s), 128 + SIGKILL);
    }
    // The dead copy's socket file is still there...
    SingleInstance next(QStringLiteral("guard"));
    EXPECT_TRUE(QFileInfo(next.ServerPath()).exists());
    // ...yet the next copy starts normally and can be reached.
    ASSERT_TRUE(next.IsFirst());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    const test::ToolResult r = RunSecond(kHelper);
    EXPECT_NE(r.out.find("asked 1"), std::string::npos) << r.out;
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, UnreachableFirstCopyIsReportedNotWaitedForever)
{
    // A first copy that holds the lock but is stopped cannot answer.
    ChildProcess first(kHelper, {"first", "guard"});
    ASSERT_TRUE(first.WaitForOut("first\n", 10s));
    first.Signal(SIGSTOP);
    SingleInstance second(QStringLiteral("guard"));
    EXPECT_FALSE(second.IsFirst());
    EXPECT_FALSE(second.AskFirstToRaise());
    EXPECT_TRUE(second.RunningExecutablePath().isEmpty());
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeDirTheLockGoesToTheStateDir)
{
    // Another user planted a lock file where the lock used to go without a
    // runtime directory, and holds it, and made the runtime directory named
    // in the environment a shared one.
    test::SharedStickyDir shared;
    const std::string planted = shared.Path() + "guard-" + std::to_string(::getuid());
    ASSERT_EQ(test::RunAsNobody("touch '" + planted + "' && mkdir -m 1777 '" + shared.Path() + "runtime'"), 0);
    ChildProcess holder("setpriv",
                        {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "flock", planted, "sleep", "30"});
    test::ScopedEnv env;
    env.Set("TMPDIR", shared.Path());
    env.Set("XDG_STATE_HOME", dir_.Path() + "/state");
    for (const bool sharedRuntime : {false, true}) {
        SCOPED_TRACE(sharedRuntime ? "shared runtime dir" : "no runtime dir");
        if (sharedRuntime)
            env.Set("XDG_RUNTIME_DIR", shared.Path() + "runtime");
        else
            env.Unset("XDG_RUNTIME_DIR");
        SingleInstance first(QStringLiteral("guard"));
        EXPECT_EQ(first.LockFilePath().toStdString(), dir_.File("state/qlquery/guard"));
        EXPECT_TRUE(first.IsFirst());
        SingleInstance second(QStringLiteral("guard"));
        EXPECT_FALSE(second.IsFirst());
    }
}

}  // namespace
}  // namespace ql::qt
