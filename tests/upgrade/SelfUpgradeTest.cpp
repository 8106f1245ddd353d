// Runs the built self-upgrade program on temporary application directories.
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "upgrade/UpgradeFiles.h"

#include "tests/upgrade/LocaleEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace ql::upgrade {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Each test gets its own temporary directory. It holds an application directory whose name has a
// space, so every path goes through the shell scripts' quoting and the upgrader's arguments. It
// also holds a temporary directory with a copy of the built upgrader.
class SelfUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(app_);
        fs::create_directories(tmp_);
        // The upgrader runs from the temporary directory under kUpgraderName, next to the queue
        // file it reads.
        fs::copy_file(test::BinPath("qlselfupgrade"), upgrader_);
    }

    std::string App(const std::string& name) const { return app_ + "/" + name; }

    void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) const
    {
        fs::create_directories(fs::path(path).parent_path());
        {
            // The stream is closed, and so flushed, before chmod sets the mode.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        ::chmod(path.c_str(), mode);
    }

    // A stand-in program that appends its name and arguments to log.txt.
    std::string Recorder(const std::string& name, const std::string& extra = {}) const
    {
        // Recorder("new"), run with the argument /afterupgrade, appends "new /afterupgrade" to
        // log.txt. extra is shell text that runs before that line.
        return "#!/bin/sh\n" + extra + "echo \"" + name + " $*\" >> '" + App("log.txt") + "'\n";
    }

    // One target path per line, each ended by CR LF.
    void Queue(const std::vector<std::string>& targets) const
    {
        std::string text;
        for (const auto& t : targets)
            text += t + "\r\n";
        Write(tmp_ + "/" + kQueueFileName, text);
    }

    // The log once it has `lines` lines (the restarted program runs detached).
    std::string WaitForLog(int lines) const
    {
        // Gives up after 10 seconds and returns the log as it stands, so a failing expectation
        // shows what was logged.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string log;
        while (std::chrono::steady_clock::now() < until) {
            log = fs::exists(App("log.txt")) ? ReadFile(App("log.txt")) : std::string();
            // Only complete lines count, since the newlines are what is counted.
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
        // The walk is recursive, so leftovers in subdirectories such as data count too.
        for (const auto& e : fs::recursive_directory_iterator(app_)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(kTempSuffix) || name.ends_with(kBackupSuffix))
                out.push_back(name);
        }
        return out;
    }

    test::TempDir dir_;
    // Members are initialised in declaration order, so dir_ exists before these paths are built
    // from it.
    std::string app_ = dir_.Path() + "/app dir";
    std::string tmp_ = dir_.Path() + "/tmp";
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
    Write(App("libx.so") + kTempSuffix, "\x7f" "ELF library");
    Write(App("notes.txt") + kTempSuffix, "new notes");
    // The release's program has another name: it replaces the running one.
    Write(App("qlquery-2") + kTempSuffix, Recorder("new"));
    // Only data/a.dat and b.dat are queued, yet notes.txt, libx.so and the renamed program are all
    // expected to be installed.
    Queue({App("data/a.dat"), App("b.dat")});

    // The shell starts the upgrader in the background, lingers 0.3 seconds and then logs its end.
    // "+/afterupgrade0" goes to the upgrader as its restart argument.
    const auto r = test::RunProcess(App("qlquery"), {"-c", "'" + upgrader_ + "' '" + App("qlquery") +
                                                               "' +/afterupgrade0 >/dev/null 2>&1 & sleep 0.3; echo "
                                                               "ended >> '" + App("log.txt") + "'"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // "ended" comes before the restarted program's line, so the restart came only after the
    // running program had ended. The program restarts with "/afterupgrade".
    EXPECT_EQ(WaitForLog(2), "ended\nnew /afterupgrade\n");
    EXPECT_EQ(ReadFile(App("data/a.dat")), "new a");
    EXPECT_EQ(ReadFile(App("b.dat")), "new b");
    // b.dat keeps the mode of the file it replaced.
    EXPECT_EQ(fs::status(App("b.dat")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ReadFile(App("notes.txt")), "new notes");
    EXPECT_EQ(ReadFile(App("libx.so")), "\x7f" "ELF library");
    // A file that starts like an ELF library is not made executable.
    EXPECT_EQ(fs::status(App("libx.so")).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The release's program, written under another name, now stands under the running program's
    // name.
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("new"));
    EXPECT_FALSE(fs::exists(App("qlquery-2")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kQueueFileName));
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kFailureFileName));
}

TEST_F(SelfUpgrade, AFailedMovePutsEverythingBackAndRestartsTheOldProgram)
{
    Write(App("qlquery"), Recorder("old"), 0755);
    Write(App("qlquery") + kTempSuffix, Recorder("new"));
    Write(App("a.dat"), "old a");
    Write(App("a.dat") + kTempSuffix, "new a");
    Write(App("b.dat") + kTempSuffix, "new b");  // a new file, no old one
    // A directory at c.dat makes the move of c.dat's download fail partway through the queue.
    Write(App("c.dat/inside"), "a directory stands where c.dat goes");
    Write(App("c.dat") + kTempSuffix, "new c");
    Write(App("d.dat"), "old d");
    Write(App("d.dat") + kTempSuffix, "new d");
    Queue({App("qlquery"), App("a.dat"), App("b.dat"), App("c.dat"), App("d.dat")});

    const auto r = [&] {
        // The locale is set only while the upgrader runs. LocaleEnv puts it back when the lambda
        // returns, before the checks.
        LocaleEnv chinese("zh_CN.UTF-8", nullptr, nullptr);  // the report is in the user's language
        return test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade0"});
    }();
    EXPECT_EQ(r.exitCode, 1);

    // The old program restarts with no arguments, so $* is empty and the line is "old " with a
    // trailing space.
    EXPECT_EQ(WaitForLog(1), "old \n");  // the old program, without the restart arguments
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("old"));
    EXPECT_EQ(ReadFile(App("a.dat")), "old a");
    // b.dat had no old version, so the rollback removes it.
    EXPECT_FALSE(fs::exists(App("b.dat")));
    EXPECT_EQ(ReadFile(App("c.dat/inside")), "a directory stands where c.dat goes");
    // d.dat comes after c.dat in the queue and still holds its old content.
    EXPECT_EQ(ReadFile(App("d.dat")), "old d");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(tmp_ + "/" + kQueueFileName));
    const std::string reason = ReadFile(tmp_ + "/" + kFailureFileName);
    // rfind at position 0 checks a prefix: the report must open with its Chinese heading and the
    // line naming c.dat.
    EXPECT_EQ(reason.rfind("升级未能安装，已保留原来的版本。\n无法替换 " + App("c.dat") + "：", 0), 0u) << reason;
}

TEST_F(SelfUpgrade, ExternalSetupRunsFirstAndIsRemovedAfterwards)
{
    Write(App("qlquery"), Recorder("program"), 0755);
    // The setup script sleeps 0.2 seconds before it logs. The log order then shows that the
    // program is started only once setup has ended.
    Write(App("setup") + kTempSuffix, Recorder("setup", "sleep 0.2\n"));

    const auto r = test::RunProcess(upgrader_, {App("qlquery"), "+/afterupgrade1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // Both setup and the program get "/afterupgrade" from "+/afterupgrade1".
    EXPECT_EQ(WaitForLog(2), "setup /afterupgrade\nprogram /afterupgrade\n");
    EXPECT_FALSE(fs::exists(App("setup")));
    EXPECT_EQ(ReadFile(App("qlquery")), Recorder("program"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(SelfUpgrade, WithoutArgumentsItOnlySaysWhatItIs)
{
    // A pending download that the upgrader must leave alone when it runs without arguments.
    Write(App("x.dat") + kTempSuffix, "stays");
    const auto r = test::RunProcess(upgrader_, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Upgrader v4.0"), std::string::npos);
    EXPECT_TRUE(fs::exists(App("x.dat") + kTempSuffix));
}

}  // namespace
}  // namespace ql::upgrade
