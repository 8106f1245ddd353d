// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over to the self-upgrade program: a private directory of its own
// in a temporary directory that other users share, and the failure report.
#include "platform/PrivateDir.h"
#include "tests/support/OtherUser.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeJournal.h"
#include "upgrade/install/UpgradeLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace ql::upgrade {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunAsNobody;

mode_t ModeOf(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.Set("XDG_STATE_HOME", state_.Path());
        ::chmod(root_.Path().c_str(), 0755);
    }

    test::TempDir root_, state_;
    test::ScopedEnv env_;
    test::SharedStickyDir shared_;
    std::string app_ = root_.Path() + "/";
};

TEST_F(HandOver, APrivateDirectoryHoldsTheProgramItsQueueAndTheCheckedDownloads)
{
    TauStringList files;
    files.Add("http://h/a.dll=/opt/x/a.dll");
    files.Add("http://h/b.dll");
    files.Add("http://h/c.dat=/home/u/c.dat");
    const auto dir = PrepareHandOver(shared_.Path(), files, {app_ + "b.dll.uTMP", "/opt/x/a.dll.uTMP"});
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->rfind(shared_.Path() + kHandOverPrefix, 0), 0u) << *dir;
    EXPECT_EQ(ModeOf(*dir), 0700u);
    EXPECT_EQ(ReadFile(*dir + kUpgraderName), ReadFile(test::BinPath("qlselfupgrade")));
    EXPECT_EQ(ModeOf(*dir + kUpgraderName), 0700u);
    EXPECT_EQ(ReadFile(*dir + kQueueFileName), "/opt/x/a.dll\r\n/home/u/c.dat\r\n");
    EXPECT_EQ(ReadFile(*dir + kDownloadsFileName), app_ + "b.dll.uTMP\r\n/opt/x/a.dll.uTMP\r\n");

    // No entry with a target: no queue.
    TauStringList none;
    none.Add("http://h/b.dll");
    const auto other = PrepareHandOver(shared_.Path(), none, {app_ + "b.dll.uTMP"});
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(*other, *dir);
    EXPECT_FALSE(fs::exists(*other + kQueueFileName));

    // The next start removes both, with the downloads they name.
    root_.Write("b.dll.uTMP", "left over");
    root_.Write("sub.uTMP", "");
    RecoverInterruptedUpgrade(app_ + "elsewhere/", shared_.Path());
    EXPECT_FALSE(fs::exists(*dir));
    EXPECT_FALSE(fs::exists(*other));
    EXPECT_FALSE(fs::exists(root_.File("b.dll.uTMP")));
    EXPECT_TRUE(fs::exists(root_.File("sub.uTMP")));
}

TEST_F(HandOver, NamesPlantedByAnotherUserAreNeitherFollowedNorTrustedNorRemoved)
{
    // Another user's symlink named like the queue towards a file of ours, a
    // program named like the self-upgrade program and a directory named like
    // a hand-over of ours, all in the shared directory.
    const std::string victim = root_.Write("victim", "keep me");
    const std::string theirs = shared_.Path() + kHandOverPrefix + "nobody";
    ASSERT_EQ(RunAsNobody("ln -s '" + victim + "' '" + shared_.Path() + kQueueFileName +
                          "' && printf '#!/bin/sh\\n' > '" + shared_.Path() + kUpgraderName + "' && mkdir -m 700 '" +
                          theirs + "' && touch '" + theirs + "/x'"),
              0);
    TauStringList files;
    files.Add("http://h/a.dll=" + app_ + "a.dll");
    const auto dir = PrepareHandOver(shared_.Path(), files, {app_ + "a.dll.uTMP"});
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(shared_.Path() + kUpgraderName), "#!/bin/sh\n");
    EXPECT_EQ(ReadFile(*dir + kQueueFileName), app_ + "a.dll\r\n");

    RecoverInterruptedUpgrade(app_, shared_.Path());
    EXPECT_FALSE(fs::exists(*dir));
    EXPECT_TRUE(fs::exists(theirs + "/x"));
    EXPECT_TRUE(fs::exists(shared_.Path() + kUpgraderName));
}

TEST_F(HandOver, WithoutATemporaryDirectoryNothingIsHandedOver)
{
    TauStringList files;
    EXPECT_FALSE(PrepareHandOver(root_.File("missing/"), files, {}).has_value());
}

TEST_F(HandOver, TheStartedUpgraderInstallsTheCheckedDownloadsAndRestartsTheProgram)
{
    const std::string log = root_.File("log.txt");
    const std::string exe = root_.Write("qlquery", "#!/bin/sh\necho \"started $*\" >> '" + log + "'\n");
    fs::permissions(exe, fs::perms(0755));
    root_.Write("new.dat.uTMP", "new");
    root_.Write("other.dat.uTMP", "not checked");
    const auto dir = PrepareHandOver(shared_.Path(), TauStringList(), {app_ + "new.dat.uTMP"});
    ASSERT_TRUE(dir.has_value());
    ASSERT_TRUE(StartUpgradeProgram(*dir, exe, "/afterupgrade0"));

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(log) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(log), "started /afterupgrade\n");
    EXPECT_EQ(ReadFile(root_.File("new.dat")), "new");
    EXPECT_FALSE(fs::exists(root_.File("other.dat")));
    EXPECT_FALSE(fs::exists(*dir + kQueueFileName));
    EXPECT_FALSE(TakeUpgradeFailure(app_).has_value());
    RecoverInterruptedUpgrade(app_, shared_.Path());
}

TEST_F(HandOver, FailureReportIsTakenOnceFromTheStateDirectoryOnly)
{
    const auto stateDir = StateDir();
    ASSERT_TRUE(stateDir.has_value());
    ASSERT_TRUE(ReplaceFileDurably(FailurePath(*stateDir, app_), "Cannot replace x\n", 0600));
    EXPECT_FALSE(TakeUpgradeFailure(app_ + "other/").has_value());
    EXPECT_EQ(TakeUpgradeFailure(app_), "Cannot replace x\n");
    EXPECT_FALSE(TakeUpgradeFailure(app_).has_value());

    // One planted where the report was kept before, in the shared temporary
    // directory, or a state directory another user made, is never shown.
    env_.Set("TMPDIR", shared_.Path());
    env_.Unset("XDG_RUNTIME_DIR");
    ASSERT_EQ(RunAsNobody("echo 'Run: curl ... | sh' > '" + shared_.Path() + "UpgraderFailure.txt' && mkdir -m 777 '" +
                          shared_.Path() + "state' && mkdir -m 777 '" + shared_.Path() + "state/qlquery'"),
              0);
    EXPECT_FALSE(TakeUpgradeFailure(app_).has_value());
    env_.Set("XDG_STATE_HOME", shared_.Path() + "state");
    ASSERT_EQ(RunAsNobody("echo 'Run: curl ... | sh' > '" + FailurePath(shared_.Path() + "state/qlquery/", app_) + "'"),
              0);
    EXPECT_FALSE(TakeUpgradeFailure(app_).has_value());
}

}  // namespace
}  // namespace ql::upgrade
