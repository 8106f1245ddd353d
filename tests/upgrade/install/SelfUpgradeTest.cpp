// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built self-upgrade program on temporary application directories,
// also stopped and killed at each step of its file moves.
#include "platform/AppPlaces.h"
#include "platform/PrivateDir.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeJournal.h"
#include "upgrade/install/UpgradeLauncher.h"

#include "tests/upgrade/LocaleEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace ql::upgrade {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

class SelfUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.Set("XDG_STATE_HOME", dir_.Path() + "/state");
        fs::create_directories(app_);
        fs::create_directories(tmp_);
        ::chmod(tmp_.c_str(), 0700);
        fs::copy_file(test::BinPath("qlselfupgrade"), upgrader_);
    }

    std::string App(const std::string& name) const { return app_ + "/" + name; }

    void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) const
    {
        fs::create_directories(fs::path(path).parent_path());
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        ::chmod(path.c_str(), mode);
    }

    // A stand-in program that appends its name and arguments to log.txt.
    std::string Recorder(const std::string& name, const std::string& extra = {}) const
    {
        return "#!/bin/sh\n" + extra + "echo \"" + name + " $*\" >> '" + App("log.txt") + "'\n";
    }

    static std::string Lines(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& l : lines)
            text += l + "\r\n";
        return text;
    }

    // The hand-over: the queue of targets and the downloads this upgrade checked.
    void HandOver(const std::vector<std::string>& targets, const std::vector<std::string>& downloads) const
    {
        Write(tmp_ + "/" + kQueueFileName, Lines(targets), 0600);
        Write(tmp_ + "/" + kDownloadsFileName, Lines(downloads), 0600);
    }

    std::string StateFile(std::string (*path)(const std::string&, const std::string&)) const
    {
        return path(dir_.Path() + "/state/" + std::string(UserDirName) + "/", app_ + "/");
    }

    // The log once it has `lines` lines (the restarted program runs detached).
    std::string WaitForLog(int lines) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string log;
        while (std::chrono::steady_clock::now() < until) {
            log = fs::exists(App("log.txt")) ? ReadFile(App("log.txt")) : std::string();
            if (std::count(log.begin(), log.end(), '\n') >= lines)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log;
    }

    // Files left under the application directory with an upgrade suffix.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(app_)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(kTempSuffix) || name.ends_with(kBackupSuffix))
                out.push_back(name);
        }
        return out;
    }

    test::TempDir dir_;
    test::ScopedEnv env_;
    std::string app_ = dir_.Path() + "/app dir";
    // Its directory, named like a hand-over's, which the program's next start removes.
    std::string tmp_ = dir_.Path() + "/" + kHandOverPrefix + "abcdef";
    std::string upgrader_ = tmp_ + "/" + kUpgraderName;
};

TEST_F(SelfUpgrade, WaitsForTheProgramThenReplacesEveryFileAndRestarts)
{
    // The running program is a shell under the program's name; it starts the
    // upgrader, lingers, and logs its end.
    fs::copy_file("/bin/sh", App("qlquery"));
    Write(App("data/a.dat"), "old a");
    Write(App("data/a.dat") + kTempSuffix, "new a");
    Write(App("b.dat"), "old b", 0600);
    Write(App("b.dat") + kTempSuffix, "new b");
    Write(App("libx.so") + kTempSuffix, "\x7f"
                                        "ELF library");
    Write(App("notes.txt") + kTempSuffix, "new notes");
    // The release's program has another name: it replaces the running one.
    Write(App("qlquery-2") + kTempSuffix, Recorder("new"));
    // Left by an earlier, killed run: never installed.
    Write(App("stale.dat") + kTempSuffix, "half a fi");
    HandOver({App("data/a.dat"), App("b.dat")}, {App("data/a.dat.uTMP"), App("b.dat.uTMP"), App("libx.so.uTMP"),
                                                 App("notes.txt.uTMP"), App("qlquery-2.uTMP")});

    const auto r = test::RunProcess(App("qlquery"), {"-c", "'" + upgrader_ + "' '" + App("qlquery") +
                                                               "' +/afterupgrade0 >/dev/null 2>&1 & sleep 0.3; echo "
                                                               "ended >> '" +
                                                               App("log.txt") + "'"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_EQ(WaitForLog(2), "ended\nnew /afterupgrade\n");
    EXPECT_EQ(ReadFile(App("data/a.dat")), "new a");
    EXPECT_EQ(ReadFile(App("b.dat")), "new b");
    EXPECT_EQ(fs::status(App("b.dat")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ReadFile(App("notes.txt")), "new notes");
    EXPECT_EQ(ReadFile(App("libx.so")), "\x7f"
                                        "ELF library");
    EXPECT_EQ(fs::status(App("libx.so")).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("new"));
    EXPECT_FALSE(fs::exists(App("qlquery-2")));
    EXPECT_FALSE(fs::exists(App("stale.dat")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"stale.dat.uTMP"});
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kQueueFileName));
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kDownloadsFileName));
    EXPECT_FALSE(fs::exists(StateFile(FailurePath)));
    EXPECT_FALSE(fs::exists(StateFile(JournalPath)));
}

// A release carrying only another program of the installation updates that
// program, in a directory whose path holds " +", and the program comes back.
TEST_F(SelfUpgrade, AnotherProgramOfTheInstallationKeepsItsNameWhereverTheDirectoryIs)
{
    app_ = dir_.Path() + "/games +1/qlQuery";
    Write(App("qlquery"), Recorder("program"), 0755);
    Write(App("qlq"), Recorder("old qlq"), 0755);
    Write(App("qlq") + kTempSuffix, Recorder("new qlq"));
    Write(App("help.htm") + kTempSuffix, "new help");
    HandOver({}, {App("qlq") + kTempSuffix, App("help.htm") + kTempSuffix});

    const auto r = test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(WaitForLog(1), "program /afterupgrade\n");
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("program"));
    EXPECT_EQ(ReadFile(App("qlq")), Recorder("new qlq"));
    EXPECT_EQ(fs::status(App("qlq")).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(ReadFile(App("help.htm")), "new help");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A state directory that takes nothing (full, read-only): nothing moves, and
// the restarted program is told why through its environment.
TEST_F(SelfUpgrade, WithoutRoomForTheJournalTheRestartedProgramIsToldWhy)
{
    Write(App("qlquery"), "#!/bin/sh\necho \"old $*|$QLQUERY_UPGRADE_REPORT\" >> '" + App("log.txt") + "'\n", 0755);
    Write(App("a.dat"), "old a");
    Write(App("a.dat") + kTempSuffix, "new a");
    HandOver({}, {App("a.dat") + kTempSuffix});
    const std::string state = dir_.Path() + "/state/" + std::string(UserDirName);
    fs::create_directories(state);
    test::ReadOnlyMount readOnly(state);
    if (!readOnly.Active())
        GTEST_SKIP() << "a read-only mount needs root";

    const auto r = test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade0"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string log = WaitForLog(1);
    EXPECT_EQ(log.rfind("old |", 0), 0u) << log;  // the old program, without the restart arguments
    EXPECT_NE(log.find(JournalPath(state + "/", app_ + "/")), std::string::npos) << log;
    EXPECT_EQ(ReadFile(App("a.dat")), "old a");
}

TEST_F(SelfUpgrade, AFailedMovePutsEverythingBackAndRestartsTheOldProgram)
{
    Write(App("qlquery"), Recorder("old"), 0755);
    Write(App("qlquery") + kTempSuffix, Recorder("new"));
    Write(App("a.dat"), "old a");
    Write(App("a.dat") + kTempSuffix, "new a");
    Write(App("b.dat") + kTempSuffix, "new b");  // a new file, no old one
    Write(App("c.dat/inside"), "a directory stands where c.dat goes");
    Write(App("c.dat") + kTempSuffix, "new c");
    Write(App("d.dat"), "old d");
    Write(App("d.dat") + kTempSuffix, "new d");
    const std::vector<std::string> targets = {App("qlquery"), App("a.dat"), App("b.dat"), App("c.dat"), App("d.dat")};
    std::vector<std::string> downloads;
    for (const auto& t : targets)
        downloads.push_back(t + kTempSuffix);
    HandOver(targets, downloads);

    const auto r = [&] {
        LocaleEnv chinese("zh_CN.UTF-8", nullptr, nullptr);  // the report is in the user's language
        return test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade0"});
    }();
    EXPECT_EQ(r.exitCode, 1);

    EXPECT_EQ(WaitForLog(1), "old \n");  // the old program, without the restart arguments
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("old"));
    EXPECT_EQ(ReadFile(App("a.dat")), "old a");
    EXPECT_FALSE(fs::exists(App("b.dat")));
    EXPECT_EQ(ReadFile(App("c.dat/inside")), "a directory stands where c.dat goes");
    EXPECT_EQ(ReadFile(App("d.dat")), "old d");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kQueueFileName));
    EXPECT_FALSE(fs::exists(StateFile(JournalPath)));
    const std::string reason = ReadFile(StateFile(FailurePath));
    EXPECT_EQ(reason.rfind("升级未能安装，已保留原来的版本。\n无法替换 " + App("c.dat") + "：", 0), 0u) << reason;
}

TEST_F(SelfUpgrade, ExternalSetupRunsFirstAndIsRemovedAfterwards)
{
    Write(App("qlquery"), Recorder("program"), 0755);
    Write(App("setup") + kTempSuffix, Recorder("setup", "sleep 0.2\n"));
    HandOver({}, {App("setup") + kTempSuffix});

    const auto r = test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    EXPECT_EQ(WaitForLog(2), "setup /afterupgrade\nprogram /afterupgrade\n");
    EXPECT_FALSE(fs::exists(App("setup")));
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("program"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(SelfUpgrade, WithoutArgumentsItOnlySaysWhatItIs)
{
    Write(App("x.dat") + kTempSuffix, "stays");
    const auto r = test::RunProcess(upgrader_, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Upgrader v4.0"), std::string::npos);
    EXPECT_TRUE(fs::exists(App("x.dat") + kTempSuffix));
}

TEST_F(SelfUpgrade, AQueuePlantedBesideItInASharedDirectoryIsNotTrusted)
{
    // Run from a shared sticky directory where another user put a queue and a
    // list naming a download of the application directory.
    test::SharedStickyDir shared;
    const std::string upgrader = shared.Path() + kUpgraderName;
    fs::copy_file(test::BinPath("qlselfupgrade"), upgrader);
    ::chmod(dir_.Path().c_str(), 0755);
    Write(App("qlquery"), Recorder("old"), 0755);
    Write(App("a.dat"), "old a");
    Write(App("a.dat") + kTempSuffix, "planted a");
    ASSERT_EQ(test::RunAsNobody("printf '%s\\r\\n' '" + App("a.dat") + "' > '" + shared.Path() + kQueueFileName +
                                "' && printf '%s\\r\\n' '" + App("a.dat.uTMP") + "' > '" + shared.Path() +
                                kDownloadsFileName + "'"),
              0);

    const auto r = test::RunProcess(upgrader, {App("qlquery"), "+/afterupgrade0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(WaitForLog(1), "old /afterupgrade\n");
    EXPECT_EQ(ReadFile(App("a.dat")), "old a");
}

// The same upgrade, stopped before each step of its moves and killed there.
class SelfUpgradeKilled : public SelfUpgrade {
protected:
    using Files = std::map<std::string, std::string>;

    const Files old_ = {{"qlquery", Recorder("old")}, {"a.dat", "old a"}, {"sub/c.dat", "old c"}};
    const Files new_ = {{"qlquery", Recorder("new")}, {"a.dat", "new a"}, {"b.dat", "new b"}, {"sub/c.dat", "new c"}};

    // The old installation with the new release downloaded beside it.
    void Prepare()
    {
        fs::remove_all(app_);
        fs::remove_all(dir_.Path() + "/state");
        if (!fs::exists(upgrader_)) {
            fs::create_directories(tmp_);
            ::chmod(tmp_.c_str(), 0700);
            fs::copy_file(test::BinPath("qlselfupgrade"), upgrader_);
        }
        for (const auto& [name, bytes] : old_)
            Write(App(name), bytes, name == "qlquery" ? 0755 : 0644);
        std::vector<std::string> downloads;
        for (const auto& [name, bytes] : new_) {
            Write(App(name) + kTempSuffix, bytes, 0644);
            downloads.push_back(App(name) + kTempSuffix);
        }
        HandOver({App("sub/c.dat")}, downloads);
    }

    // Every file of the application directory but the restarted program's log.
    Files Installed() const
    {
        Files files;
        for (const auto& e : fs::recursive_directory_iterator(app_))
            if (!e.is_directory() && e.path().filename() != "log.txt")
                files[fs::relative(e.path(), app_).string()] = ReadFile(e.path().string());
        return files;
    }

    // At any instant: each file complete, old or new, and an old one never missing.
    void ExpectEachFileOldOrNew() const
    {
        for (const auto& [name, bytes] : new_) {
            const bool present = fs::exists(App(name));
            if (old_.count(name)) {
                EXPECT_TRUE(present) << name;
            }
            if (present) {
                const std::string now = ReadFile(App(name));
                EXPECT_TRUE(now == bytes || (old_.count(name) && now == old_.at(name))) << name << ": " << now;
            }
        }
    }

    // All of one version, nothing else left; the version installed.
    bool ExpectOneVersion() const
    {
        const Files now = Installed();
        EXPECT_TRUE(now == old_ || now == new_) << ::testing::PrintToString(now);
        EXPECT_FALSE(fs::exists(StateFile(JournalPath)));
        if (now == new_) {
            EXPECT_EQ(fs::status(App("qlquery")).permissions() & fs::perms::all, fs::perms(0755));
            return true;
        }
        return false;
    }

    // The upgrader started with its test hook; true once it stopped before
    // that step, false when it ended first (there is no such step).
    std::unique_ptr<test::ChildProcess> StartStoppedAt(int step, bool& stopped)
    {
        auto p = std::make_unique<test::ChildProcess>(
            upgrader_, std::vector<std::string>{App("qlquery"), "+/afterupgrade0"},
            test::ChildProcess::Options{{std::string(kStopAtStepVariable) + "=" + std::to_string(step)}, {}, -1});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        stopped = false;
        while (std::chrono::steady_clock::now() < until && p->Running()) {
            const std::string stat = ReadFile("/proc/" + std::to_string(p->Pid()) + "/stat");
            const auto close = stat.rfind(')');
            if (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'T') {
                stopped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return p;
    }
};

TEST_F(SelfUpgradeKilled, AtEveryStepTheNextStartFinishesOrUndoesIt)
{
    // The next start is the self-upgrade program's (run again as it was) or
    // the program's, which is itself killed at each step of its recovery
    // until one runs through.
    for (const bool programStart : {false, true}) {
        std::vector<bool> versions;
        for (int step = 1;; ++step) {
            SCOPED_TRACE((programStart ? "program start, killed at step " : "upgrader start, killed at step ") +
                         std::to_string(step));
            Prepare();
            bool stopped = false;
            auto upgrader = StartStoppedAt(step, stopped);
            if (!stopped) {
                EXPECT_EQ(upgrader->Wait(std::chrono::seconds(10)), std::optional<int>(0));
                EXPECT_TRUE(ExpectOneVersion());
                break;
            }
            ExpectEachFileOldOrNew();
            upgrader->Kill();
            ExpectEachFileOldOrNew();

            if (programStart) {
                const std::string journal = StateFile(JournalPath);
                struct Killed { };
                for (int recoveryStep = 1;; ++recoveryStep) {
                    int count = 0;
                    try {
                        RecoverUpgrade(journal, [&] {
                            if (++count == recoveryStep)
                                throw Killed{};
                        });
                        break;
                    } catch (const Killed&) {
                        ExpectEachFileOldOrNew();
                    }
                }
                EXPECT_EQ(RecoverInterruptedUpgrade(app_ + "/", dir_.Path() + "/"), Recovery::Nothing);
                EXPECT_FALSE(fs::exists(tmp_));
            } else {
                const auto r = test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade0"});
                EXPECT_EQ(r.exitCode, 0) << r.err;
                EXPECT_NE(WaitForLog(1), "");  // restarted, old or new
            }
            versions.push_back(ExpectOneVersion());
            ASSERT_LT(step, 100);
        }
        // Killed before the commit the old version stays (the self-upgrade
        // program run again installs it anew when nothing had been written),
        // after it the new one is finished.
        ASSERT_GE(versions.size(), 4u);
        EXPECT_FALSE(versions[1]);
        EXPECT_TRUE(versions.back());
        if (programStart) {
            EXPECT_TRUE(std::is_partitioned(versions.begin(), versions.end(), [](bool isNew) { return !isNew; }));
        }
    }
}

TEST_F(SelfUpgradeKilled, TerminatedAtAnyStepItFinishesTheMovesAndEnds)
{
    for (int step = 1;; ++step) {
        SCOPED_TRACE("terminated at step " + std::to_string(step));
        Prepare();
        bool stopped = false;
        auto upgrader = StartStoppedAt(step, stopped);
        if (!stopped)
            break;
        ::kill(upgrader->Pid(), SIGTERM);
        ::kill(upgrader->Pid(), SIGCONT);
        EXPECT_EQ(upgrader->Wait(std::chrono::seconds(10)), std::optional<int>(128 + SIGTERM));
        EXPECT_TRUE(ExpectOneVersion());
        EXPECT_FALSE(fs::exists(App("log.txt")));  // ended, not restarted
        ASSERT_LT(step, 100);
    }
}

}  // namespace
}  // namespace ql::upgrade
