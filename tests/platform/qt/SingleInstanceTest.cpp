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
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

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

TEST_F(SingleInstanceTest, FirstCopyWithALongPathIsNamedWhole)
{
    // A path longer than any request line still comes back whole, and the
    // raise after it is answered.
    test::TempDir elsewhere;
    std::string dir = elsewhere.Path();
    while (dir.size() < 300)
        dir += "/a-long-directory-name-for-the-copy";
    std::filesystem::create_directories(dir);
    const std::string copy = dir + "/" + kHelper;
    std::filesystem::copy_file(test::BinPath(kHelper), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    ChildProcess first(copy, {"first", "guard"});
    ASSERT_TRUE(first.WaitForOut("first\n", 10s)) << first.Out() << first.Err();
    SingleInstance second(QStringLiteral("guard"));
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.AskFirstToRaise());
    EXPECT_EQ(second.RunningExecutablePath().toStdString(), copy);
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

// A peer of the first copy's socket that is not one of us: connects, sends
// `bytes`, and closes or waits for the first copy to close.
int ConnectTo(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the first copy closed the connection within a few seconds
// (serving meanwhile); what it answered before is read and ignored.
bool ClosedByTheFirstCopy(int fd)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
    }
    return false;
}

TEST_F(SingleInstanceTest, StrangePeersAreDroppedAndTheNextCopyIsStillServed)
{
    SingleInstance first(QStringLiteral("guard"));
    ASSERT_TRUE(first.IsFirst());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    // Connects and closes at once, or asks and is gone before the answer
    // (the answer must not end the first copy with SIGPIPE).
    for (const char* bytes : {"", "path\nraise\n"}) {
        const int fd = ConnectTo(first.ServerPath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
        ::close(fd);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    // Too much without a line end, a line that is not a request, too long a line.
    const std::string tooLong(300, 'x');
    for (const std::string& bytes : {tooLong, std::string("hello\n"), tooLong + "\n"}) {
        SCOPED_TRACE(bytes.substr(0, 8));
        const int fd = ConnectTo(first.ServerPath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        EXPECT_TRUE(ClosedByTheFirstCopy(fd));
        ::close(fd);
    }
    const int before = raised.count();
    const test::ToolResult r = RunSecond(kHelper);
    EXPECT_NE(r.out.find("second\nasked 1\npath " + ExecutablePath() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(raised.count(), before + 1);
}

TEST_F(SingleInstanceTest, SocketIsTheUsersOnly)
{
    SingleInstance first(QStringLiteral("guard"));
    ASSERT_TRUE(first.IsFirst());
    namespace fs = std::filesystem;
    const fs::perms mode = fs::status(first.ServerPath().toStdString()).permissions();
    EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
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
