// SPDX-License-Identifier: GPL-3.0-or-later
// The whole upgrade on a private X display: the built program, copied with
// its bank into a temporary application directory, checks a local update
// server from its "更新(&U)" menu item, is answered from outside with xdotool,
// downloads the release, hands over to the self-upgrade program and comes back
// as the new release. A release with a bad file leaves everything as it was;
// one without a valid signature is not offered at all. The release is signed
// with a key made for the test, which the program is given through
// QLQUERY_UPDATE_KEY.
#include "platform/PrivateDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/FileDigest.h"
#include "upgrade/install/ReleaseSignature.h"
#include "upgrade/install/UpgradeLauncher.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SharedTestData.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace ql::upgrade {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::HttpTestServer;
using test::ReadFile;
using test::TempDir;
using test::WaitUntil;
using test::XSession;
namespace fs = std::filesystem;

const std::string kMainTitle = test::MainWindowTitle;
const std::string kUpgradeTitle = "Application update wizard";  // text 0 in English

// Every file under a directory with its SHA-256: the installation as it is.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = FileSha256(e.path().string());
    return files;
}

bool HasLine(const std::string& path, const std::string& line)
{
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

// Processes running `exe` with exactly these arguments, found through /proc:
// the restarted program is a child of the self-upgrade program, not ours.
std::vector<pid_t> ProcessesOf(const std::string& exe, const std::vector<std::string>& args)
{
    std::string wanted = exe + '\0';
    for (const auto& a : args)
        wanted += a + '\0';
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (ReadFile(e.path().string() + "/cmdline") == wanted)
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

void EndProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    if (!WaitUntil([pid] { return ::kill(pid, 0) != 0; }, 10s))
        ::kill(pid, SIGKILL);
}

class UpgradeEndToEnd : public ::testing::Test {
protected:
    // One X display for all cases: a display number freed by one case and
    // taken again at once by the next can refuse the next case's program.
    static void SetUpTestSuite() { display = new XSession(); }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << x.Why();
        for (const char* file : {"qlquery", "GameData.mdb", "help.htm", "start.htm", "qlquery.svg"})
            fs::copy_file(std::string(QL_BIN_DIR) + "/" + file, app.File(file));
        fs::create_directories(home.Path() + "/runtime");
        ::chmod((home.Path() + "/runtime").c_str(), 0700);
        runtime = home.Path() + "/runtime/";
        // The new release: the program with a mark appended (an ELF file runs
        // the same with bytes after its end) and a new help page.
        web.Write("qlquery", ReadFile(app.File("qlquery")) + "\nrelease of 09/06/2011\n");
        web.Write("help.htm", "<html>new help</html>");
    }

    void TearDown() override
    {
        for (pid_t pid : restarted)
            EndProcess(pid);
    }

    std::string Entry(const std::string& key, const std::string& file) const
    {
        return "#" + key + "=" + server.Url("/files/" + file) + "\r\n";
    }
    std::string Digest(const std::string& key, const std::string& file) const
    {
        return "#" + key + "=" + FileSha256(web.File(file)) + "\r\n";
    }
    // The information file, signed with the release key (or with none).
    void Serve(const std::string& entries, const ReleaseSecretKey* signer)
    {
        const std::string info = "#date=09/06/2011\r\n#message={Faster search}\r\n" + entries + "\r\n";
        web.Write("update.inf", info);
        fs::remove(web.File("update.inf.sig"));
        if (signer)
            web.Write("update.inf.sig", signer->SignatureFile(info));
    }
    void Serve(const std::string& entries) { Serve(entries, &releaseKey); }

    // The program, started again when the display refused its connection
    // (Xvfb now and then does so right after an earlier client was killed).
    std::unique_ptr<ChildProcess> StartProgram()
    {
        std::unique_ptr<ChildProcess> program;
        for (int attempt = 0; attempt < 3; ++attempt) {
            program = StartOnce();
            WaitUntil([&] { return !program->Running() || !WindowsTitled(kMainTitle, *program, 0ms).empty(); }, 60s);
            if (program->Running() || program->Err().find("could not connect to display") == std::string::npos)
                break;
        }
        return program;
    }

    std::unique_ptr<ChildProcess> StartOnce()
    {
        auto env = x.Env();
        for (const std::string& v : std::vector<std::string>{
                 "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8", "LANG=C.UTF-8", "HOME=" + home.Path(),
                 "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home.Path() + "/config",
                 "QLQUERY_UPDATE_URL=" + server.Url("/files/update.inf"),
                 "QLQUERY_UPDATE_KEY=" + ReleaseKeyText(releaseKey.PublicKey()), "QLQUERY_START_PAGE=about:blank",
                 "QLQUERY_HOME_PAGE=about:blank", "QLQUERY_UPGRADE_LOG=" + log, "QLQUERY_BOX_LOG=" + boxLog})
            env.push_back(v);
        return std::make_unique<ChildProcess>(app.File("qlquery"), std::vector<std::string>{},
                                              ChildProcess::Options{env, app.Path(), -1});
    }

    // The main window is up; "更新(&U)" of the help menu is chosen. The
    // window may be made anew while it starts (the web pane changes its
    // surface) and a key may reach it before it is active, so a try that
    // starts no check is repeated. (Ten seconds after start the automatic
    // check would start one too; the menu's own wiring is tested in
    // TFrmqlQueryTest.)
    void ChooseUpdate(ChildProcess& program)
    {
        ASSERT_FALSE(WindowsTitled(kMainTitle, program, 60s).empty()) << program.Err();
        for (int attempt = 0; attempt < 10 && !HasLine(log, "check"); ++attempt) {
            const auto windows = WindowsTitled(kMainTitle, program, 10s);
            if (windows.empty() || !Focus(windows.back()))
                continue;
            // A click into the result list makes the window the active one,
            // which the menu's Alt key needs.
            x.Xdotool({"mousemove", "--window", windows.back(), "150", "120", "click", "1"});
            // The menu opens as a window of its own; then its item's letter.
            const size_t shown = x.Windows(".*", program.Pid()).size();
            x.Xdotool({"key", "--clearmodifiers", "alt+h"});
            WaitUntil([&] { return x.Windows(".*", program.Pid()).size() > shown; }, 2s);
            x.Xdotool({"key", "u"});
            if (!WaitUntil([&] { return HasLine(log, "check"); }, 2s))
                x.Xdotool({"key", "Escape"});
        }
        ASSERT_TRUE(HasLine(log, "check")) << ReadFile(log) << program.Err();
    }

    // The new-version question is answered with its default button (Yes).
    void AcceptNewVersion(ChildProcess& program)
    {
        ASSERT_TRUE(WaitUntil([&] { return HasLine(log, "update found 2"); }, 30s)) << ReadFile(log);
        const auto question = WindowsTitled(kUpgradeTitle, program, 20s);
        ASSERT_EQ(question.size(), 1u);
        ASSERT_TRUE(Focus(question.front()));
        ASSERT_TRUE(x.Key(question.front(), "Return"));
    }

    // A window just shown may not take the focus yet.
    bool Focus(const std::string& window) const
    {
        return WaitUntil([&] { return x.Xdotool({"windowfocus", "--sync", window}).exitCode == 0; }, 10s);
    }

    // Visible windows of the program with exactly this title (xdotool's own
    // match also lets through windows whose title it cannot read).
    std::vector<std::string> WindowsTitled(const std::string& title, ChildProcess& program,
                                           std::chrono::milliseconds timeout) const
    {
        std::vector<std::string> found;
        WaitUntil(
            [&] {
                found.clear();
                for (const std::string& w : x.Windows(title, program.Pid()))
                    if (x.Title(w) == title)
                        found.push_back(w);
                return !found.empty();
            },
            timeout);
        return found;
    }

    std::vector<std::string> DownloadsLeft() const
    {
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(app.Path()))
            if (e.path().string().ends_with(kTempSuffix))
                left.push_back(e.path().string());
        return left;
    }

    static XSession* display;
    XSession& x = *display;
    TempDir app, web, home;
    HttpTestServer server{web.Path()};
    const ReleaseSecretKey releaseKey = ReleaseSecretKey::Generate();
    std::string runtime;
    std::string log = home.Path() + "/upgrade.log";
    std::string boxLog = home.Path() + "/boxes.log";
    std::vector<pid_t> restarted;
};

XSession* UpgradeEndToEnd::display = nullptr;

TEST_F(UpgradeEndToEnd, NewReleaseIsInstalledAndTheProgramComesBack)
{
    Serve(Entry("url", "qlquery") + Digest("sha256", "qlquery") + Entry("url2", "help.htm") +
          Digest("sha2562", "help.htm"));
    auto program = StartProgram();
    ChooseUpdate(*program);
    AcceptNewVersion(*program);

    ASSERT_TRUE(WaitUntil([&] { return HasLine(log, "wizard finished"); }, 60s)) << ReadFile(log);
    const auto wizard = WindowsTitled(kUpgradeTitle, *program, 20s);
    ASSERT_EQ(wizard.size(), 1u);
    ASSERT_TRUE(Focus(wizard.front()));
    ASSERT_TRUE(x.Key(wizard.front(), "Return"));  // the wizard's OK

    // The program hands the self-upgrade program "/afterupgrade0" (method 0,
    // self-upgrade) and ends; that one puts the release in place and starts it
    // again with the restart argument, the method digit taken off.
    ASSERT_TRUE(WaitUntil(
        [&] { return HasLine(log, "upgrade program started " + app.File("qlquery") + " +/afterupgrade0"); }, 10s));
    EXPECT_EQ(program->Wait(30s), std::optional<int>(0)) << program->Err();
    ASSERT_TRUE(WaitUntil([&] { return HasLine(log, "after restart /afterupgrade"); }, 60s)) << ReadFile(log);
    restarted = ProcessesOf(app.File("qlquery"), {"/afterupgrade"});
    EXPECT_EQ(restarted.size(), 1u);

    EXPECT_EQ(ReadFile(app.File("qlquery")), ReadFile(web.File("qlquery")));
    EXPECT_EQ(ReadFile(app.File("help.htm")), "<html>new help</html>");
    EXPECT_EQ(fs::status(app.File("qlquery")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_TRUE(DownloadsLeft().empty());
    // The restarted program removed the private directory of the self-upgrade
    // program it was started by; nothing is left in the runtime directory.
    EXPECT_TRUE(WaitUntil([&] { return FindPrivateDirs(runtime, kHandOverPrefix).empty(); }, 10s));
    EXPECT_FALSE(fs::exists(runtime + kQueueFileName));
    EXPECT_EQ(ReadFile(boxLog), "");
}

TEST_F(UpgradeEndToEnd, BadFileLeavesTheInstallationAsItWas)
{
    struct Case {
        const char* name;
        std::string entries;
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"wrong SHA-256",
         Entry("url", "help.htm") + Digest("sha256", "help.htm") + Entry("url2", "qlquery") +
             "#sha2562=" + std::string(64, '0') + "\r\n",
         "Error #0"},
        {"file missing on the server",
         Entry("url", "help.htm") + Digest("sha256", "help.htm") + Entry("url2", "gone.so") +
             "#sha2562=" + std::string(64, '0') + "\r\n",
         "Error #404"},
        // Signed, but a file without its digest could be anything: never fetched or installed.
        {"file without a digest", Entry("url", "help.htm") + Digest("sha256", "help.htm") + Entry("url2", "qlquery"),
         "Error #0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        fs::remove(boxLog);
        Serve(c.entries);
        auto program = StartProgram();
        ASSERT_FALSE(WindowsTitled(kMainTitle, *program, 60s).empty()) << program->Err();
        const auto before = Snapshot(app.Path());
        ChooseUpdate(*program);
        AcceptNewVersion(*program);

        // The lost-file question, answered No: the upgrade is abandoned.
        const auto box = WindowsTitled(c.caption, *program, 60s);
        ASSERT_EQ(box.size(), 1u) << ReadFile(log);
        ASSERT_TRUE(Focus(box.front()));
        ASSERT_TRUE(x.Key(box.front(), "Escape"));
        ASSERT_TRUE(WaitUntil([&] { return HasLine(log, "aborted"); }, 20s)) << ReadFile(log);

        EXPECT_TRUE(program->Running());
        EXPECT_TRUE(WindowsTitled(kUpgradeTitle, *program, 0ms).empty());
        EXPECT_EQ(Snapshot(app.Path()), before);
        EXPECT_TRUE(DownloadsLeft().empty());
        EXPECT_TRUE(FindPrivateDirs(runtime, kHandOverPrefix).empty());
        EXPECT_FALSE(HasLine(log, "upgrade program started"));
        EXPECT_NE(ReadFile(boxLog).find(c.caption), std::string::npos);
        program.reset();
    }
}

// A session ending (SIGTERM) while the upgrade waits, for the answer to the
// new-version question, for a download, for the answer to the wizard's abort
// question or on the finished page: the program
// ends as its close button would, and the upgrade is abandoned as an abort
// does: nothing installed, no download left for a later upgrade to find.
TEST_F(UpgradeEndToEnd, TerminationWhileTheUpgradeWaitsEndsTheProgramAndLeavesNothing)
{
    enum class Stage { Question, Downloading, AbortQuestion, FinishedPage };
    const std::string slow = server.Url("/slow/100000");
    for (const Stage stage : {Stage::Question, Stage::Downloading, Stage::AbortQuestion, Stage::FinishedPage}) {
        SCOPED_TRACE(int(stage));
        fs::remove(log);
        fs::remove(boxLog);
        Serve(Entry("url", "help.htm") + Digest("sha256", "help.htm") +
              (stage == Stage::FinishedPage
                   ? Entry("url2", "qlquery") + Digest("sha2562", "qlquery")
                   : "#url2=" + slow + "=%current%slow.dat\r\n#sha2562=" + std::string(64, '0') + "\r\n"));
        const std::string program0 = ReadFile(app.File("qlquery"));
        auto program = StartProgram();
        ChooseUpdate(*program);
        if (stage == Stage::Question) {
            ASSERT_TRUE(WaitUntil([&] { return HasLine(log, "update found 2"); }, 30s)) << ReadFile(log);
            ASSERT_EQ(WindowsTitled(kUpgradeTitle, *program, 20s).size(), 1u);
        } else {
            AcceptNewVersion(*program);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return stage == Stage::FinishedPage
                               ? HasLine(log, "wizard finished")
                               : HasLine(log, "download " + slow) && fs::exists(app.File("slow.dat.uTMP"));
                },
                60s))
                << ReadFile(log);
        }
        if (stage == Stage::AbortQuestion) {
            const auto wizard = WindowsTitled(kUpgradeTitle, *program, 20s);
            ASSERT_EQ(wizard.size(), 1u);
            ASSERT_TRUE(Focus(wizard.front()));
            ASSERT_TRUE(x.Key(wizard.front(), "Escape"));  // asks whether to abort
            ASSERT_TRUE(WaitUntil(
                [&] { return ReadFile(boxLog).find("The update is not completed.") != std::string::npos; }, 20s))
                << ReadFile(boxLog);
        }
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(30s), std::optional<int>(0)) << program->Err() << ReadFile(log);
        EXPECT_TRUE(HasLine(log, stage == Stage::Question ? "later" : "aborted")) << ReadFile(log);
        EXPECT_FALSE(HasLine(log, "upgrade program started " + app.File("qlquery") + " +/afterupgrade0"));
        EXPECT_TRUE(DownloadsLeft().empty());
        EXPECT_EQ(ReadFile(app.File("qlquery")), program0);
        EXPECT_FALSE(fs::exists(app.File("slow.dat")));
        EXPECT_FALSE(fs::exists(runtime + kQueueFileName));
    }
}

// A release whose information file has no valid signature is not offered:
// the check the player asked for says the file found was not signed by the
// release key, and nothing is fetched or changed.
TEST_F(UpgradeEndToEnd, ReleaseWithoutAValidSignatureIsNotOffered)
{
    const ReleaseSecretKey otherKey = ReleaseSecretKey::Generate();
    const struct {
        const char* name;
        const ReleaseSecretKey* signer;
    } cases[] = {{"unsigned", nullptr}, {"signed with another key", &otherKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        fs::remove(boxLog);
        Serve(Entry("url", "qlquery") + Digest("sha256", "qlquery"), c.signer);
        auto program = StartProgram();
        ASSERT_FALSE(WindowsTitled(kMainTitle, *program, 60s).empty()) << program->Err();
        const auto before = Snapshot(app.Path());
        ChooseUpdate(*program);
        ASSERT_TRUE(WaitUntil([&] { return HasLine(log, c.signer ? "bad signature" : "no signature 404"); }, 30s))
            << ReadFile(log);
        EXPECT_FALSE(HasLine(log, "update found 1"));
        EXPECT_FALSE(HasLine(log, "download " + server.Url("/files/qlquery")));
        const auto box = WindowsTitled(kUpgradeTitle, *program, 60s);
        ASSERT_EQ(box.size(), 1u) << ReadFile(log);
        EXPECT_NE(ReadFile(boxLog).find("was not signed with the release key"), std::string::npos) << ReadFile(boxLog);
        ASSERT_TRUE(Focus(box.front()));
        ASSERT_TRUE(x.Key(box.front(), "Escape"));
        EXPECT_TRUE(WaitUntil([&] { return WindowsTitled(kUpgradeTitle, *program, 0ms).empty(); }, 20s));
        EXPECT_TRUE(program->Running());
        EXPECT_EQ(Snapshot(app.Path()), before);
        program.reset();
    }
}

}  // namespace
}  // namespace ql::upgrade
