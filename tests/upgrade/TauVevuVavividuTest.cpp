// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade component against a local server: the check, the question, the
// downloads with the wizard, lost files, the automatic check's timer and the
// program ending meanwhile. No toolkit: its screen is a fake answered by the
// test, its user interface thread the test's own.
#include "upgrade/TauVevuVavividu.h"

#include "upgrade/install/FileDigest.h"
#include "upgrade/install/ReleaseSignature.h"
#include "upgrade/texts/UpgradeDialogTexts.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeLauncher.h"

#include "platform/PrivateDir.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/upgrade/FakeUpgradeScreen.h"
#include "tests/upgrade/PlainUiThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>

namespace ql::upgrade {
namespace {

using test::FakeUpgradeScreen;
using test::HttpTestServer;
using test::PlainUiThread;
using test::ReadFile;
using test::TempDir;
namespace fs = std::filesystem;

// Names of the entries directly in dir, sorted, so they compare with the expected lists whatever
// order the directory yields them in.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with an application directory holding the old qlquery and help.htm, plus a web
// directory served over HTTP holding new ones. The component's callbacks each append a short line
// to events. Tests that need several fresh components call Again, which keeps the directories and
// the server.
class TauVevuVavividuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state directory, used by the failure report tests, is put inside a temporary
        // directory.
        env.Set("XDG_STATE_HOME", state.Path());
        SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
        fs::create_directories(app.Path() + "/tmp");
        places.appDir = app.Path() + "/";
        places.exeName = places.appDir + "qlquery";
        places.tempDir = app.Path() + "/tmp/";
        // The installed contents differ from the served ones, so every check can tell old files
        // from new.
        app.Write("qlquery", "old program");
        app.Write("help.htm", "old help");
        web.Write("qlquery", "new program");
        web.Write("help.htm", "new help");
        screen = std::make_unique<FakeUpgradeScreen>();
        // The component is built on the fake screen and on this thread's PlainUiThread. Its
        // callbacks and boxes therefore run on the test thread, while WaitFor serves them.
        upgrader = std::make_unique<TauVevuVavividu>(ui, *screen, places);
        // This date is earlier than the #date=09/06/2011 that Info writes, whichever of day and
        // month comes first, so a served release counts as newer.
        upgrader->VersionDate = "09/05/2011";
        // The component checks update.inf.sig with the public half of a key made for this fixture.
        upgrader->ReleaseKey = releaseKey.PublicKey();
        // The network probe returns the member online, which the automatic check test switches.
        upgrader->SetOnlineProbe([this] { return online; });
        upgrader->OnEndUpgrade = [this](TauVevuVavividu&, bool& restart) {
            events.push_back("end");
            // restart is left false, so finished downloads are not handed over. The hand-over
            // tests set their own handler.
            restart = false;  // the hand-over is looked at on its own
        };
        upgrader->OnAborted = [this](TauVevuVavividu&) { events.push_back("aborted"); };
        // The code is the HTTP status for a missing file (404). It is 0 for a file refused or
        // failed without one, such as a wrong digest.
        upgrader->OnLostFile = [this](TauVevuVavividu&, const std::string&, int code, bool&) {
            events.push_back("lost " + std::to_string(code));
        };
        // Only the file name is kept, e.g. "done help.htm.uTMP" for a download next to help.htm.
        upgrader->OnFileDone = [this](TauVevuVavividu&, const std::string& name) {
            events.push_back("done " + fs::path(name).filename().string());
        };
        upgrader->OnNoUpdateAvailable = [this](TauVevuVavividu&) { events.push_back("none"); };
        upgrader->OnNoInfoFile = [this](TauVevuVavividu&) { events.push_back("no information file"); };
        upgrader->OnHostUnreachable = [this](TauVevuVavividu&, const std::string&, const std::string&) {
            events.push_back("unreachable");
        };
        // Only the total percentage is kept. The accepted update test expects it to end at 100.
        upgrader->OnProgress = [this](TauVevuVavividu&, const std::string&, int64_t, int64_t, uint32_t, int64_t,
                                      uint8_t, uint8_t total, float) { lastTotal = total; };
    }
    void TearDown() override
    {
        // The component goes first, as it was built on *screen. DetectLanguage then undoes
        // SetCurrentLanguage for the next test.
        upgrader.reset();
        screen.reset();
        DetectLanguage();
    }
    // A fresh component and screen, for one case of a table.
    void Again()
    {
        // The temporary directories, the server and online stay as they are. SetUp writes the
        // original files again, and removing a case's downloads is left to the component.
        TearDown();
        events.clear();
        SetUp();
    }

    // A release of these entries. Each "#url" the entries give no "#sha256"
    // gets the digest of the server's file of that name (one that matches
    // nothing where the server has none: that transfer fails before).
    std::string Info(const std::string& files) const
    {
        std::string digests;
        // Each occurrence of "#url" is visited. The next search starts one character further on,
        // so "#url2" is found after "#url".
        for (size_t at = files.find("#url"); at != std::string::npos; at = files.find("#url", at + 1)) {
            const size_t eq = files.find('=', at);
            // The entry's suffix: "" for "#url=" and "2" for "#url2=".
            const std::string suffix = files.substr(at + 4, eq - at - 4);
            // An entry that has a "#sha256" line with its own suffix keeps that digest.
            if (files.find("#sha256" + suffix + "=") != std::string::npos)
                continue;
            const std::string address = files.substr(eq + 1, files.find_first_of("=\r", eq + 1) - eq - 1);
            const std::string local = web.File(address.substr(address.rfind('/') + 1));
            // Sixty-four zeros match no file the server has, so such an entry fails on its
            // transfer rather than on a missing digest.
            const std::string digest = fs::is_regular_file(local) ? FileSha256(local) : std::string(64, '0');
            digests += "\r\n#sha256" + suffix + "=" + digest;
        }
        // For a single "#url=<address>" of help.htm the result is
        // "#date=09/06/2011\r\n#message={Fixes}\r\n#url=<address>\r\n#sha256=<help.htm's
        // digest>\r\n".
        return "#date=09/06/2011\r\n#message={Fixes}\r\n" + files + digests + "\r\n";
    }
    // The information file on the server, signed with the release key.
    void Serve(const std::string& info)
    {
        web.Write("update.inf", info);
        // The signature covers the exact bytes written, so any later change must be signed again.
        web.Write("update.inf.sig", releaseKey.SignatureFile(info));
        upgrader->InfoFileURL = server.Url("/files/update.inf");
    }

    bool WaitFor(const std::function<bool()>& done)
    {
        // Waits 10 seconds at most. Only Done counts, so a timeout or an ended wait fails the
        // caller's assertion.
        return upgrader->Ui().WaitWhileProcessing(done, 10000) == UiThread::WaitResult::Done;
    }
    // An outcome was raised and the transfer's run is over.
    bool Ended() const
    {
        // Outcome events are raised before the transfer's run ends, so both are waited for.
        // Otherwise a test could look at files the worker is still removing.
        return std::find_if(events.begin(), events.end(),
                            [](const std::string& e) {
                                return e == "end" || e == "aborted" || e == "none" || e == "unreachable";
                            }) != events.end() &&
               !upgrader->IsTransferring();
    }
    bool Called(const std::string& call) const
    {
        return std::find(screen->calls.begin(), screen->calls.end(), call) != screen->calls.end();
    }

    // Members are destroyed in reverse order, but TearDown has already reset the component and the
    // screen before the server and directories go.
    PlainUiThread ui;
    TempDir app, web, state;
    test::ScopedEnv env;
    HttpTestServer server{web.Path()};
    TauUpgradePlaces places;
    // A new key for each fixture, so a signature made with any other key never verifies.
    const ReleaseSecretKey releaseKey = ReleaseSecretKey::Generate();
    std::unique_ptr<FakeUpgradeScreen> screen;
    std::unique_ptr<TauVevuVavividu> upgrader;
    std::vector<std::string> events;
    bool online = true;
    int lastTotal = -1;
};

TEST_F(TauVevuVavividuTest, AcceptedUpdateDownloadsEveryFileNextToItsTarget)
{
    // qlquery's entry carries its own digest, while help.htm's gets one from Info.
    const std::string digest = FileSha256(web.File("qlquery"));
    const std::string program = server.Url("/files/qlquery"), help = server.Url("/files/help.htm");
    // help.htm goes to %current%docs/help.htm, a subdirectory of the application directory that
    // does not exist yet.
    Serve(Info("#url=" + program + "\r\n#sha256=" + digest + "\r\n#url2=" + help + "=%current%docs/help.htm"));
    // With false the call starts the check and returns at once. The outcome comes through the
    // events that WaitFor serves.
    EXPECT_FALSE(upgrader->CheckForUpdate(false));  // returns at once
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));

    // The question, the wizard on top, one line per file numbered 1/2 and 2/2, the finished page
    // and its OK.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"ask Fixes", "wizard open on top", "wizard 1/2 " + program,
                                                       "wizard 2/2 " + help, "wizard finished", "wizard ok"}));
    EXPECT_EQ(events, (std::vector<std::string>{"done qlquery.uTMP", "done help.htm.uTMP", "end"}));
    EXPECT_EQ(lastTotal, 100);
    EXPECT_EQ(screen->lastTotalPercent, 100);
    EXPECT_TRUE(upgrader->UpdateFound());
    EXPECT_TRUE(upgrader->DownloadsComplete());
    // Each download lies next to its target with the .uTMP suffix, and the installed files keep
    // their content.
    EXPECT_EQ(ReadFile(app.File("qlquery.uTMP")), "new program");
    EXPECT_EQ(ReadFile(app.File("docs/help.htm.uTMP")), "new help");
    EXPECT_EQ(ReadFile(app.File("qlquery")), "old program");
    // The release has no #method line, and UpgradeMethodCode is 0.
    EXPECT_EQ(upgrader->UpgradeMethodCode(), 0);
    // The fixture set restart to false, so the program is never asked to close.
    EXPECT_EQ(screen->programCloses, 0);

    // Never handed over: the downloads go with the component.
    upgrader.reset();
    // Destroying the component removes its .uTMP downloads but leaves the docs directory it
    // created, now empty.
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"docs", "help.htm", "qlquery", "tmp"}));
    EXPECT_EQ(FilesIn(app.Path() + "/docs"), std::vector<std::string>{});
}

TEST_F(TauVevuVavividuTest, LostFilesAbortOrAreLeftOutAsAnswered)
{
    struct Case {
        const char* name;
        std::string files;
        int answer;
        std::vector<std::string> events;
        std::vector<std::string> appFiles;
        std::string caption;
        std::string fileName;
    };
    const std::string good = "#url=" + server.Url("/files/help.htm");
    // In the first case one good download is followed by a No, which aborts and removes that
    // download. In the second case Yes leaves out the missing file and goes on. The digest case
    // gives its own wrong digest, so Info adds none. The last case's target climbs above the
    // application directory. Both of these are refused with code 0 before any transfer.
    const std::vector<Case> cases = {
        {"missing file, No",
         good + "\r\n#url2=" + server.Url("/files/gone.dll"),
         kIdNo,
         {"done help.htm.uTMP", "lost 404", "aborted"},
         {"help.htm", "qlquery", "tmp"},
         "Error #404",
         "gone.dll"},
        {"missing file, Yes",
         "#url=" + server.Url("/files/gone.dll") + "\r\n#url2=" + server.Url("/files/help.htm"),
         kIdYes,
         {"lost 404", "done help.htm.uTMP", "end"},
         {"help.htm", "help.htm.uTMP", "qlquery", "tmp"},
         "Error #404",
         "gone.dll"},
        {"wrong digest, No",
         good + "\r\n#sha256=" + std::string(64, 'a'),
         kIdNo,
         {"lost 0", "aborted"},
         {"help.htm", "qlquery", "tmp"},
         "Error #0",
         "help.htm"},
        {"target above every place, No",
         good + "=%current%../../escaped.txt",
         kIdNo,
         {"lost 0", "aborted"},
         {"help.htm", "qlquery", "tmp"},
         "Error #0",
         "help.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh component and screen each time, while the web directory keeps the files that
        // earlier cases wrote.
        Again();
        Serve(Info(c.files));
        // One answer for the single lost-file box each case expects.
        screen->boxAnswers = {c.answer};
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] { return Ended(); }));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(FilesIn(app.Path()), c.appFiles);
        ASSERT_EQ(screen->messages.size(), 1u);
        EXPECT_EQ(screen->messages[0].caption, c.caption);
        // The text names the file part of the address, not its target.
        EXPECT_EQ(screen->messages[0].text, LostFileText(c.fileName));
        EXPECT_EQ(screen->messages[0].flags, kLostFileQuestionBox);
        // Neither answer installs anything: the old help.htm stays.
        EXPECT_EQ(ReadFile(app.File("help.htm")), "old help");
        // The escaping target would land beside the temporary directory, and no download was made
        // there.
        EXPECT_FALSE(fs::exists(app.Path() + "/../escaped.txt.uTMP"));
        EXPECT_FALSE(screen->WizardOpen());
    }
}

// Whoever controls the information file's address does not decide alone
// what is installed: only a file signed with the release key offers anything.
TEST_F(TauVevuVavividuTest, OnlyAFileSignedWithTheReleaseKeyOffersAnUpdate)
{
    const std::string info = Info("#url=" + server.Url("/files/help.htm"));
    std::string changed = info;
    // One letter is changed after signing, so the size stays the same but the content differs.
    changed.replace(changed.find("Fixes"), 5, "Fixed");
    const std::string signature = releaseKey.SignatureFile(info);
    // The second case ends the signature file with CR LF in place of its last character, and it
    // must still verify.
    const struct {
        const char* name;
        std::optional<std::string> signatureFile;  // none: no ".sig" on the server
        std::string served;
        bool offered;
    } cases[] = {
        {"signed", signature, info, true},
        {"signed, CR LF after the signature", signature.substr(0, signature.size() - 1) + "\r\n", info, true},
        {"no signature", std::nullopt, info, false},
        {"signed with another key", ReleaseSecretKey::Generate().SignatureFile(info), info, false},
        {"changed after signing", signature, changed, false},
        {"signature not base64", "not a signature\n", info, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        // The missing-file box is turned on, so each refusal can be seen to show it.
        upgrader->ShowMessages.Include(TauShowMessage::mNoInfoFile);
        // A signed release is offered but declined, so that case fetches nothing.
        screen->acceptUpgrade = false;
        web.Write("update.inf", c.served);
        // The web directory outlives Again, so the previous case's signature is removed first.
        fs::remove(web.File("update.inf.sig"));
        if (c.signatureFile)
            web.Write("update.inf.sig", *c.signatureFile);
        upgrader->InfoFileURL = server.Url("/files/update.inf");
        // With true the check waits and returns whether an update is offered.
        EXPECT_EQ(upgrader->CheckForUpdate(true), c.offered);
        if (c.offered) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // As for a missing information file: the same event and box, nothing asked or fetched.
        EXPECT_EQ(events, std::vector<std::string>{"no information file"});
        EXPECT_EQ(screen->calls, std::vector<std::string>{"message " + Text(txCaption) + "|" + Text(txNoInfoFile)});
        // A refused information file leaves no entries.
        EXPECT_TRUE(upgrader->FileList().Empty());
        EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
    }
}

TEST_F(TauVevuVavividuTest, ASignedFileNamingAFileWithoutItsDigestLosesThatFile)
{
    // help.htm without a digest: lost before it is fetched; qlquery, with
    // its digest, is downloaded when the user goes on.
    Serve("#date=09/06/2011\r\n#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url("/files/qlquery") +
          "\r\n#sha2562=" + FileSha256(web.File("qlquery")) + "\r\n");
    // Yes leaves help.htm out and goes on with qlquery.
    screen->boxAnswers = {kIdYes};
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    // help.htm is lost before any transfer starts, so its loss comes before qlquery's download.
    EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "done qlquery.uTMP", "end"}));
    ASSERT_EQ(screen->messages.size(), 1u);
    EXPECT_EQ(screen->messages[0].caption, "Error #0");
    EXPECT_EQ(screen->messages[0].text, LostFileText("help.htm"));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "qlquery.uTMP", "tmp"}));
    // The lost entry's value is emptied so that it is not installed.
    EXPECT_EQ(upgrader->FileList().Value(0), "");  // the hand-over leaves it out
}

TEST_F(TauVevuVavividuTest, PasswordFormRetriesWithTheCredentialsOrAborts)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Again();
        // The password form is expected for help.htm under /auth.
        Serve(Info("#url=" + server.Url("/auth/help.htm")));
        // The name already set is the one the form opens with, as the call "password help.htm
        // previous" shows.
        upgrader->HTTPUsername = "previous";
        // Without a login function the fake's AskPassword returns false, as Cancel does.
        if (ok)
            screen->login = [](std::string& user, std::string& password) {
                user = "user";
                password = "secret";
                return true;
            };
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] { return Ended(); }));
        EXPECT_TRUE(Called("password help.htm previous"));
        if (ok) {
            EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "end"}));
            // The name typed into the form replaces the earlier one.
            EXPECT_EQ(upgrader->HTTPUsername, "user");
            EXPECT_EQ(ReadFile(app.File("help.htm.uTMP")), "new help");
        } else {
            EXPECT_EQ(events, std::vector<std::string>{"aborted"});
            EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
        }
    }
}

TEST_F(TauVevuVavividuTest, FilesOfTheSameSizeAreSkippedOnlyWhenAskedAndNeverTheProgram)
{
    // Files whose installed size equals the served one are skipped.
    upgrader->MiscFilesUpgrade = TacMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent;
    // This is the same size as the installed "old program", yet the program is always fetched.
    web.Write("qlquery", "old program");  // same size as the installed one
    // same.dat has 5 bytes served and 5 installed, so it is skipped. other.dat has 6 served and 5
    // installed, so it is fetched.
    web.Write("same.dat", "12345");
    web.Write("other.dat", "123456");
    app.Write("same.dat", "abcde");
    app.Write("other.dat", "abcde");
    std::vector<std::string> started;
    // go holds the component's decision when the event is raised, and the handler only records it.
    upgrader->OnFileStart = [&started](TauVevuVavividu&, const std::string& url, int64_t, HttpTime, bool& go) {
        started.push_back(url.substr(url.rfind('/') + 1) + (go ? " get" : " skip"));
    };
    Serve(Info("#url=" + server.Url("/files/qlquery") + "\r\n#url2=" + server.Url("/files/same.dat") +
               "\r\n#url3=" + server.Url("/files/other.dat")));
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(started, (std::vector<std::string>{"qlquery get", "same.dat skip", "other.dat get"}));
    EXPECT_EQ(events, (std::vector<std::string>{"done qlquery.uTMP", "done other.dat.uTMP", "end"}));
    // A skipped file gets no download.
    EXPECT_FALSE(fs::exists(app.File("same.dat.uTMP")));
}

TEST_F(TauVevuVavividuTest, LaterDeclinedAndRedirectDownloadNothing)
{
    // Declined by the host's handler: no question, later.
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    bool later = false;
    upgrader->OnLaterUpgrade = [&later](TauVevuVavividu&) { later = true; };
    // Setting can to false declines before the user is asked. OnLaterUpgrade is raised, and the
    // screen sees nothing.
    upgrader->OnBeginUpgrade = [](TauVevuVavividu&, const std::string& msg, TacUpgradeMethod, TauStringList& files,
                                  bool& can) {
        EXPECT_EQ(msg, "Fixes");
        EXPECT_EQ(files.Count(), 1);
        can = false;
    };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return later && !upgrader->IsTransferring(); }));
    EXPECT_TRUE(screen->calls.empty());
    // UpdateFound is false again after the handler declined.
    EXPECT_FALSE(upgrader->UpdateFound());  // the handler's answer clears it

    // Put off by the user.
    later = false;
    // Without the handler the user's answer decides, and acceptUpgrade set to false means "later".
    upgrader->OnBeginUpgrade = nullptr;
    screen->acceptUpgrade = false;
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return later && !upgrader->IsTransferring(); }));
    EXPECT_EQ(screen->calls, std::vector<std::string>{"ask Fixes"});

    // The release only points at a web page: opened, nothing downloaded.
    screen->acceptUpgrade = true;
    // Method 2 releases only point at an address. With no #message line the question reads "ask ".
    Serve("#date=09/06/2011\r\n#method=2\r\n#url=example.org/release\r\n");
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return !screen->opened.empty() && !upgrader->IsTransferring(); }));
    EXPECT_EQ(screen->opened, std::vector<std::string>{"http://example.org/release"});
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"ask Fixes", "ask "}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
}

TEST_F(TauVevuVavividuTest, BrokenDownloadSaysSoAndLeavesNoDownloadBehind)
{
    // Cut short of its length; cut without a length (the last chunk never
    // comes); a server that goes silent after the status.
    for (const std::string path : {"/cut/1000/5000", "/chunked/700", "/stall/500"}) {
        SCOPED_TRACE(path);
        // For each path the second entry's target is the installed program, so a broken download
        // must leave "old program" in place.
        Again();
        upgrader->OnConnLost = [this](TauVevuVavividu&) { events.push_back("lost connection"); };
        // Lowered so that a stalled transfer is given up sooner.
        upgrader->StallTimeout = 300;
        Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url(path) + "=%current%qlquery"));
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] {
            return !events.empty() && events.back() == "lost connection" && !upgrader->IsTransferring() &&
                   !screen->WizardOpen();
        }));
        // help.htm downloaded fine, yet its .uTMP is expected gone as well after the lost
        // connection.
        EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "lost connection"}));
        ASSERT_EQ(screen->messages.size(), 1u);
        EXPECT_EQ(screen->messages[0].text, Text(txConnectionLost));
        EXPECT_EQ(screen->messages[0].caption, Text(txCaption));
        EXPECT_EQ(screen->messages[0].flags, kErrorBox);
        // The wizard is closed after the box.
        EXPECT_EQ(screen->calls.back(), "wizard closed");
        EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
        EXPECT_EQ(ReadFile(app.File("qlquery")), "old program");
    }
}

TEST_F(TauVevuVavividuTest, AnInformationFileOverItsLimitIsAMissingOne)
{
    const std::string release = Info("#url=" + server.Url("/files/help.htm"));
    // The release is padded with kMaxInfoFileSize spaces, so the file is over the limit by the
    // release's own length.
    web.Write("huge.inf", release + std::string(size_t(kMaxInfoFileSize), ' '));
    // Four sources whose content is over the limit, over HTTP and from disk. Each one is read as
    // no information file.
    for (const std::string& url : {server.Url("/endless"), server.Url("/big/1048577"), server.Url("/files/huge.inf"),
                                   "file://" + web.File("huge.inf")}) {
        SCOPED_TRACE(url);
        Again();
        upgrader->ShowMessages.Include(TauShowMessage::mNoInfoFile);
        upgrader->InfoFileURL = url;
        EXPECT_FALSE(upgrader->CheckForUpdate(true));
        EXPECT_EQ(events, std::vector<std::string>{"no information file"});
        EXPECT_EQ(screen->calls, std::vector<std::string>{"message " + Text(txCaption) + "|" + Text(txNoInfoFile)});
    }
    // At the limit it is read.
    Again();
    // Padded to exactly kMaxInfoFileSize bytes, the file is signed and read as usual.
    Serve(release + std::string(size_t(kMaxInfoFileSize) - release.size(), ' '));
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
}

TEST_F(TauVevuVavividuTest, ADownloadLargerThanItsDeclaredSizeIsALostFile)
{
    // "new help" has 8 bytes, "new program" 11.
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#size=7\r\n#url2=" + server.Url("/files/qlquery") +
               "\r\n#size2=11"));
    screen->boxAnswers = {kIdYes};  // leave it out, go on
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    // help.htm has 8 bytes against a declared 7 and is lost. qlquery's 11 bytes equal its declared
    // 11.
    EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "done qlquery.uTMP", "end"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "qlquery.uTMP", "tmp"}));
    // One limit per entry, in the order of the entries.
    EXPECT_EQ(upgrader->FileSizeLimits(), (std::vector<int64_t>{7, 11}));

    // Without a declared size the limit is the default one.
    Again();
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
    EXPECT_EQ(upgrader->FileSizeLimits(), std::vector<int64_t>{kDefaultDownloadLimit});
}

TEST_F(TauVevuVavividuTest, WhatAnInformationFileFromTheWebNamesIsFetchedFromTheWebOnly)
{
    // A local listener that notes whether anything connects to it. The gopher and dict entries
    // point at it.
    test::SilentListener other;
    const std::string local = "127.0.0.1:" + std::to_string(other.Port());
    web.Write("secret.txt", "local secret");
    const std::string secret = "#url=file://" + web.File("secret.txt") + "=%current%secret.txt";
    Serve(Info(secret + "\r\n#url2=gopher://" + local + "/1x=%current%gopher.txt\r\n#url3=dict://" + local +
               "/d:x=%current%dict.txt\r\n#url4=" + server.Url("/files/help.htm")));
    // One Yes for each of the three refused entries, so the HTTP one is still fetched.
    screen->boxAnswers = {kIdYes, kIdYes, kIdYes};
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    // The file, gopher and dict entries are lost with code 0, and only the HTTP download is made.
    EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "lost 0", "lost 0", "done help.htm.uTMP", "end"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "help.htm.uTMP", "qlquery", "tmp"}));

    // The redirect release opens web pages only.
    Again();
    // A method 2 release that points at a gopher address.
    Serve("#date=09/06/2011\r\n#method=2\r\n#url=gopher://" + local + "/1x\r\n");
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Called("ask ") && !upgrader->IsTransferring(); }));
    EXPECT_TRUE(screen->opened.empty());
    // The gopher address is neither opened nor connected to.
    EXPECT_FALSE(other.Connected());

    // An information file the user set as a local file may name local files.
    Again();
    const std::string info = Info(secret);
    app.Write("update.inf", info);
    app.Write("update.inf.sig", releaseKey.SignatureFile(info));
    upgrader->InfoFileURL = "file://" + app.File("update.inf");
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"done secret.txt.uTMP", "end"}));
}

// Files this process writes may not grow past the limit while it lives: a
// write beyond it fails (EFBIG) as one to a full disk does (ENOSPC).
class FileSizeLimit {
public:
    // Lowers the soft limit on the size of files this process writes, and ignores SIGXFSZ, whose
    // default action ends the process. With the signal ignored, a write past the limit fails with
    // EFBIG.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write past it can meet the default
        // action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Copying is disabled because two objects would each restore the same saved state.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(TauVevuVavividuTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    // The file is 1 MiB against the 256 KiB limit set below, so its download fails partway.
    web.Write("large.dat", std::string(1 << 20, 'x'));
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url("/files/large.dat")));
    {
        // The limit lasts only while the check runs. The expectations below and the teardown write
        // without it.
        const FileSizeLimit limit(256 * 1024);
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor(
            [this] { return !screen->messages.empty() && !upgrader->IsTransferring() && !screen->WizardOpen(); }));
    }
    EXPECT_EQ(events, std::vector<std::string>{"done help.htm.uTMP"});
    ASSERT_EQ(screen->messages.size(), 1u);
    // The message names the .uTMP path and the system's text for EFBIG.
    EXPECT_EQ(screen->messages[0].text,
              FormatText(kTextOutputFailed, app.File("large.dat.uTMP"), std::strerror(EFBIG)));
    EXPECT_EQ(screen->messages[0].flags, kErrorBox);
    // help.htm.uTMP is removed as well.
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
}

// A check asked for while the last one's outcome is being told (from its
// event, or from the menu while its box is open) starts at once: that check's
// transfer is over, whatever its worker still has to do.
TEST_F(TauVevuVavividuTest, ACheckAskedForFromTheLastOutcomeStarts)
{
    // The file is missing, so each check ends with OnNoInfoFile.
    upgrader->InfoFileURL = server.Url("/files/missing.inf");
    int outcomes = 0;
    bool started = false;
    upgrader->OnNoInfoFile = [&](TauVevuVavividu&) {
        // Only the first outcome starts another check. The second one returns, so there are two
        // outcomes in all.
        if (++outcomes > 1)
            return;
        upgrader->CheckForUpdate(false);
        // Recorded at once: the new check must have begun its transfer before the handler returns.
        started = upgrader->IsTransferring();
    };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return outcomes == 2 && !upgrader->IsTransferring(); }));
    EXPECT_TRUE(started);
}

TEST_F(TauVevuVavividuTest, MenuCheckDuringTheDownloadsDoesNothingAndAbortCleansUp)
{
    // /slow keeps the second download running while the test makes its calls.
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url("/slow/100000") +
               "=%current%slow.dat"));
    int files = 0;
    upgrader->OnFileStart = [&files](TauVevuVavividu&, const std::string&, int64_t, HttpTime, bool&) { ++files; };
    upgrader->CheckForUpdate(false);
    // Both files have started and the second one's .uTMP exists, so the downloads are under way.
    ASSERT_TRUE(WaitFor([&] { return files == 2 && fs::exists(app.File("slow.dat.uTMP")); }));
    const std::string downloading = upgrader->URL;
    // A menu check now changes nothing: URL stays the download's, and InfoMode stays false.
    upgrader->CheckForUpdate(false);
    EXPECT_EQ(upgrader->URL, downloading);
    EXPECT_FALSE(upgrader->InfoMode());
    EXPECT_TRUE(upgrader->IsTransferring());
    // A query during the downloads returns true at once without touching the transfer.
    EXPECT_TRUE(upgrader->CheckForUpdate(true));  // at once: downloads never answer a query
    EXPECT_EQ(upgrader->URL, downloading);

    // The user closes the wizard and confirms the abort question.
    screen->UserClosesWizard(true);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "aborted"}));
    // Confirming the abort removes every download, including the finished help.htm.uTMP.
    EXPECT_TRUE(upgrader->Aborted());
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
    EXPECT_FALSE(screen->WizardOpen());
}

// The program ending (a session ending, SIGTERM) while the upgrade waits for
// the network or the user: every wait ends, nothing is installed or left.
// Ending reaches the component as Terminate, or first as the end of the event
// loop it waits in.
TEST_F(TauVevuVavividuTest, TerminationAbandonsTheUpgradeAsAnAbortDoes)
{
    // DownloadStarting and Downloading end the upgrade during the slow second file. The two
    // FinishedPage cases end it while the finished page waits, and Idle terminates before any
    // check.
    enum class When { DownloadStarting, Downloading, FinishedPage, FinishedPageLoopEnds, Idle };
    for (const When when :
         {When::DownloadStarting, When::Downloading, When::FinishedPage, When::FinishedPageLoopEnds, When::Idle}) {
        SCOPED_TRACE(int(when));
        Again();
        const bool downloading = when == When::DownloadStarting || when == When::Downloading;
        Serve(Info("#url=" + server.Url("/files/help.htm") +
                   "\r\n#url2=" + server.Url(downloading ? "/slow/100000" : "/files/qlquery") + "=%current%x.dat"));
        // After Terminate a check does nothing: no transfer and no call to the screen.
        if (when == When::Idle) {
            upgrader->Terminate();
            upgrader->CheckForUpdate(false);
            EXPECT_FALSE(upgrader->IsTransferring());
            EXPECT_TRUE(screen->calls.empty());
            continue;
        }
        // The finished page stays open until something closes it.
        screen->finishAtOnce = false;
        bool waited = false;
        std::thread ending;  // the program ends while the finished page waits
        if (!downloading) {
            // The end of x.dat's download starts a thread that acts 50 ms later. It either ends
            // the waits in progress through Quit, or terminates from the user interface thread,
            // noting whether the finished page was showing.
            upgrader->OnFileDone = [&](TauVevuVavividu&, const std::string& name) {
                if (!name.ends_with("x.dat.uTMP"))
                    return;
                ending = std::thread([&, when] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (when == When::FinishedPageLoopEnds) {
                        ui.Quit();
                        return;
                    }
                    // ui.Call runs the lambda on the test's thread while that thread's WaitFor
                    // serves calls.
                    ui.Call([&] {
                        waited = Called("wizard finished");
                        upgrader->Terminate();
                    });
                });
            };
        }
        upgrader->CheckForUpdate(false);
        if (downloading) {
            // The file is made as its transfer starts; then the body comes.
            ASSERT_TRUE(WaitFor([&] {
                std::error_code ec;
                const auto size = fs::file_size(app.File("x.dat.uTMP"), ec);
                // DownloadStarting terminates as soon as the file exists, while Downloading waits
                // for some of its body.
                return !ec && (when == When::DownloadStarting || size > 0);
            }));
            upgrader->Terminate();
        }
        // Quit ends the wait in progress with Terminated, so this wait may return early. The next
        // wait starts after Quit and runs as usual.
        WaitFor([this] { return Ended(); });  // may be ended with the loop itself
        ASSERT_TRUE(WaitFor([this] { return Ended(); }));
        if (ending.joinable())
            ending.join();
        EXPECT_EQ(events.back(), "aborted");
        // Only FinishedPage terminates from the call that records the finished page.
        // FinishedPageLoopEnds ends by Quit alone.
        EXPECT_EQ(when == When::FinishedPage, waited);
        EXPECT_EQ(!downloading, Called("wizard finished"));
        EXPECT_FALSE(screen->WizardOpen());
        EXPECT_EQ(screen->programCloses, 0);
        // No queue was written for the self-upgrade program.
        EXPECT_FALSE(fs::exists(places.tempDir + kQueueFileName));
        EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
        EXPECT_EQ(ReadFile(app.File("qlquery")), "old program");
    }

    // Once handed over, the program's end leaves the downloads to the
    // self-upgrade program.
    Again();
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    // With restart true the downloads are handed over and the program is asked to close, which
    // terminates the component.
    upgrader->OnEndUpgrade = [](TauVevuVavividu&, bool& restart) { restart = true; };
    screen->onCloseProgram = [this] { upgrader->Terminate(); };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return screen->programCloses == 1 && !upgrader->IsTransferring(); }));
    // A handed-over upgrade is not an abort.
    EXPECT_EQ(std::count(events.begin(), events.end(), "aborted"), 0);
    // Either the download is still waiting, or the self-upgrade program has already installed it.
    EXPECT_TRUE(fs::exists(app.File("help.htm.uTMP")) || ReadFile(app.File("help.htm")) == "new help");
}

// The upgrade given up (the program ending, or the abort question confirmed)
// just as its next download starts, before the server has said anything: the
// wait ends at once, long before the server would answer, and nothing is left.
// The stop comes as the next worker starts (asked for from another thread
// while the previous file's end is being handled), or as that worker sets up
// its request.
TEST_F(TauVevuVavividuTest, GivingUpAsTheNextDownloadStartsEndsItAtOnce)
{
    constexpr auto kServerSilence = std::chrono::seconds(60);  // how long /silent answers nothing
    // The status that starts every request, used to catch the moment the request is set up.
    constexpr uint32_t kResolving = 10;                        // the first status of a request
    enum class How { Terminate, AbortQuestion };
    enum class When { WorkerStarting, SettingUpTheRequest };
    for (const How how : {How::Terminate, How::AbortQuestion}) {
        for (const When when : {When::WorkerStarting, When::SettingUpTheRequest}) {
            SCOPED_TRACE(std::to_string(int(how)) + "/" + std::to_string(int(when)));
            Again();
            const std::string silent = server.Url("/silent");
            Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + silent + "=%current%x.dat"));
            // Either Terminate or the confirmed abort question, and both are to end the upgrade as
            // an abort.
            const auto giveUp = [this, how] {
                if (how == How::Terminate)
                    upgrader->Terminate();
                else
                    screen->UserClosesWizard(true);
            };
            std::thread asking;
            if (when == When::WorkerStarting) {
                // This handler replaces the fixture's, so it logs its own done line.
                upgrader->OnFileDone = [&](TauVevuVavividu&, const std::string& name) {
                    events.push_back("done " + fs::path(name).filename().string());
                    // Served as soon as this end has been handled: the next download has just started.
                    asking = std::thread([&] { ui.Call(giveUp); });
                };
            } else {
                // Raised for every request, but only the silent request's first status gives up.
                // ui.Call runs giveUp directly when already on the user interface thread, and
                // otherwise waits for the call to be served.
                upgrader->OnConnectionStatus = [&](TauCustomHTTP& http, uint32_t status, const std::string&) {
                    if (status == kResolving && http.URL == silent)
                        ui.Call(giveUp);
                };
            }
            const auto started = std::chrono::steady_clock::now();
            upgrader->CheckForUpdate(false);
            ASSERT_TRUE(WaitFor([this] { return Ended(); }));
            // Well under the server's minute of silence, so the wait was ended rather than
            // answered.
            EXPECT_LT(std::chrono::steady_clock::now() - started, kServerSilence);
            if (asking.joinable())
                asking.join();
            EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "aborted"}));
            EXPECT_TRUE(upgrader->Aborted());
            EXPECT_FALSE(screen->WizardOpen());
            // help.htm.uTMP, already complete, is removed with the rest.
            EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
            EXPECT_EQ(ReadFile(app.File("help.htm")), "old help");
        }
    }
}

TEST_F(TauVevuVavividuTest, OnlyThisUpgradesCheckedDownloadsAreHandedOverAndInstalled)
{
    // Left by an earlier, killed run: a partial download of a file this
    // release does not name, and a link under the name of one it does.
    app.Write("notes.txt.uTMP", "half a no");
    // The link's target lies outside the application directory, in the web directory.
    const std::string victim = web.Write("victim", "keep me");
    fs::create_symlink(victim, app.File("help.htm.uTMP"));
    // help.htm's own digest is given, so only that checked download is to be installed.
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#sha256=" + FileSha256(web.File("help.htm"))));
    // Unlike the fixture's handler, this one leaves restart unchanged.
    upgrader->OnEndUpgrade = [this](TauVevuVavividu&, bool&) { events.push_back("end"); };
    // The program ends then, as its window's close makes it do.
    upgrader->OnDoOwnCloseAppMethod = [this](TauVevuVavividu& u) {
        // Terminate here stands for the program ending after its window closes.
        events.push_back("handed over");
        u.Terminate();
    };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "end", "handed over"}));

    // The self-upgrade program, started from a private directory of its own,
    // installs what this upgrade checked and nothing else.
    const auto handOvers = FilesIn(places.tempDir);
    // One hand-over directory, whose name starts with kHandOverPrefix.
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].rfind(kHandOverPrefix, 0), 0u);
    // The self-upgrade program runs on its own, so the test waits for it to install help.htm.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(app.File("help.htm")) == "new help"; }));
    // The link at help.htm.uTMP was not followed: the file it points to is unchanged.
    EXPECT_EQ(ReadFile(victim), "keep me");
    // notes.txt.uTMP was not this upgrade's download, so no notes.txt appears.
    EXPECT_FALSE(fs::exists(app.File("notes.txt")));
    // The queue file goes once the self-upgrade program has worked through it.
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(places.tempDir + handOvers[0] + "/" + kQueueFileName); }));

    // The next start removes the hand-over and the stale download.
    Again();
    // Building the component again removes the old hand-over and notes.txt.uTMP.
    EXPECT_EQ(FilesIn(places.tempDir), std::vector<std::string>{});
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
}

TEST_F(TauVevuVavividuTest, QueryOnlyWaitsAndNeverAsks)
{
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    // A query waits for the answer and returns it, and the screen is never asked.
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));

    auto fresh = std::make_unique<TauVevuVavividu>(ui, *screen, places);
    // A component whose date equals the release's date finds nothing newer.
    fresh->VersionDate = "09/06/2011";
    fresh->ReleaseKey = releaseKey.PublicKey();
    fresh->InfoFileURL = upgrader->InfoFileURL;
    EXPECT_FALSE(fresh->CheckForUpdate(true));
    fresh->InfoFileURL = server.Url("/files/missing.inf");
    // A missing information file also answers false.
    EXPECT_FALSE(fresh->CheckForUpdate(true));
}

TEST_F(TauVevuVavividuTest, AutomaticCheckWaitsForTheNetworkAndRetriesAnUnreachableHostSilently)
{
    upgrader->ShowMessages.Include(TauShowMessage::mHostUnreachable);
    upgrader->ShowMessages.Include(TauShowMessage::mNoUpdateAvailable);
    // A local port where nothing listens, so the connection is refused.
    upgrader->InfoFileURL = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/qnlr/update.inf";
    // The check is armed only once SetAutoCheck(true) is called.
    EXPECT_FALSE(upgrader->AutoCheckArmed());
    upgrader->SetAutoCheck(true);
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    online = false;
    // Offline: the timer firing starts nothing, and the check stays armed.
    upgrader->AutoCheckTimerFired();
    EXPECT_FALSE(upgrader->AutoChecked());
    EXPECT_FALSE(upgrader->IsTransferring());
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    online = true;
    // Online: the check starts and is disarmed while it runs.
    upgrader->AutoCheckTimerFired();
    EXPECT_TRUE(upgrader->AutoChecked());
    EXPECT_FALSE(upgrader->AutoCheckArmed());
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, std::vector<std::string>{"unreachable"});
    // mHostUnreachable is on, yet an automatic check shows nothing and arms itself again.
    EXPECT_TRUE(screen->messages.empty());  // nothing shown, tried again later
    EXPECT_FALSE(upgrader->AutoChecked());
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    // Reached now and nothing newer: still silent, and not checked again.
    Serve("#date=09/05/2011\r\n#url=x\r\n");
    events.clear();
    upgrader->AutoCheckTimerFired();
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    // The served date equals VersionDate, so there is nothing newer and the automatic check stays
    // disarmed.
    EXPECT_EQ(events, std::vector<std::string>{"none"});
    EXPECT_TRUE(screen->messages.empty());
    EXPECT_FALSE(upgrader->AutoCheckArmed());

    // The same from the menu says so.
    events.clear();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    ASSERT_EQ(screen->messages.size(), 1u);
    // From the menu the same outcome shows an information box, since mNoUpdateAvailable is on.
    EXPECT_EQ(screen->messages[0].text, Text(txNoUpdate));
    EXPECT_EQ(screen->messages[0].flags, kInformationBox);

    // An unreachable host from the menu says so too.
    events.clear();
    upgrader->InfoFileURL = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/qnlr/update.inf";
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    ASSERT_EQ(screen->messages.size(), 2u);
    // The text names the scheme and host without the port.
    EXPECT_EQ(screen->messages[1].text, FormatText(txHostUnreachable, "http://127.0.0.1"));
    EXPECT_EQ(screen->messages[1].flags, kErrorBox);

    upgrader->SetAutoCheck(false);
    EXPECT_FALSE(upgrader->AutoCheckArmed());
}

TEST_F(TauVevuVavividuTest, AfterRestartOnlyForTheRestartArgument)
{
    using Args = std::vector<std::string>;
    // Only a second argument counts, and only as lower-case /afterupgrade, optionally followed by
    // a single 0 or 1.
    const std::vector<std::pair<Args, bool>> cases = {
        {{"qlquery", "/afterupgrade0"}, true},   {{"qlquery", "/afterupgrade1"}, true},
        {{"qlquery", "/afterupgrade"}, true},    {{"qlquery"}, false},
        {{"qlquery", "/afterupgrade01"}, false}, {{"qlquery", "/afterupgradeX"}, false},
        {{"qlquery", "/AFTERUPGRADE0"}, false},  {{"qlquery", "x", "/afterupgrade0"}, false},
    };
    for (const auto& [args, raised] : cases) {
        SCOPED_TRACE(args.back());
        bool seen = false;
        // Replaced for each case, so seen starts out false.
        upgrader->OnAfterRestart = [&seen](TauVevuVavividu&) { seen = true; };
        upgrader->Loaded(args);
        EXPECT_EQ(seen, raised);
    }
}

TEST_F(TauVevuVavividuTest, RolledBackUpgradeIsReportedOnceAtStart)
{
    const auto stateDir = StateDir();
    ASSERT_TRUE(stateDir.has_value());
    // A failure report as the self-upgrade program leaves it, under the state directory for this
    // application directory.
    ASSERT_TRUE(ReplaceFileDurably(FailurePath(*stateDir, places.appDir), "Cannot put in place x", 0600));
    upgrader->Loaded({"qlquery"});
    ASSERT_EQ(screen->messages.size(), 1u);
    EXPECT_EQ(screen->messages[0].text, "Cannot put in place x");
    EXPECT_EQ(screen->messages[0].flags, kErrorBox);
    // Shown once: a second Loaded finds no report.
    upgrader->Loaded({"qlquery"});
    EXPECT_EQ(screen->messages.size(), 1u);
}

TEST_F(TauVevuVavividuTest, AnInstallationIsNeitherSweptNorRecovered)
{
    app.Write("stray.uTMP", "left by someone");
    TauUpgradePlaces installed = places;
    // With installed true the constructor leaves stray downloads alone.
    installed.installed = true;
    upgrader = std::make_unique<TauVevuVavividu>(ui, *screen, installed);
    EXPECT_TRUE(fs::exists(app.File("stray.uTMP")));
    // Otherwise construction removes them.
    upgrader = std::make_unique<TauVevuVavividu>(ui, *screen, places);
    EXPECT_FALSE(fs::exists(app.File("stray.uTMP")));
}

TEST_F(TauVevuVavividuTest, AReportIsKeptUntilShownAndOneWithoutAStateDirectoryComesThroughTheEnvironment)
{
    const auto stateDir = StateDir();
    ASSERT_TRUE(stateDir.has_value());
    ASSERT_TRUE(ReplaceFileDurably(FailurePath(*stateDir, places.appDir), "Cannot put in place x", 0600));
    // The program ends while the box shows: the next start shows it again.
    upgrader->Terminate();
    // Terminated before the box was shown, so the report is shown but kept.
    upgrader->Loaded({"qlquery"});
    ASSERT_EQ(screen->messages.size(), 1u);
    upgrader = std::make_unique<TauVevuVavividu>(ui, *screen, places);
    // A new component shows the report again and then drops it.
    upgrader->Loaded({"qlquery"});
    ASSERT_EQ(screen->messages.size(), 2u);
    EXPECT_EQ(screen->messages[1].text, "Cannot put in place x");
    upgrader->Loaded({"qlquery"});
    EXPECT_EQ(screen->messages.size(), 2u);

    // A report passed in the environment is shown, and the variable is removed.
    env.Set(kUpgradeReportVariable, "Cannot write the journal: No space left on device");
    upgrader->Loaded({"qlquery"});
    ASSERT_EQ(screen->messages.size(), 3u);
    EXPECT_EQ(screen->messages[2].text, "Cannot write the journal: No space left on device");
    EXPECT_EQ(std::getenv(kUpgradeReportVariable), nullptr);
}

TEST_F(TauVevuVavividuTest, AHandOverThatCannotBeWrittenSaysWhy)
{
    // The temporary directory is placed under a regular file, so creating the hand-over fails with
    // ENOTDIR.
    places.tempDir = app.File("help.htm") + "/";  // a file, not a directory
    // A new component is needed for the changed places, so its key and date are set again.
    upgrader = std::make_unique<TauVevuVavividu>(ui, *screen, places);
    upgrader->ReleaseKey = releaseKey.PublicKey();
    upgrader->VersionDate = "09/05/2011";
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return !screen->messages.empty() && !upgrader->IsTransferring(); }));
    ASSERT_EQ(screen->messages.size(), 1u);
    EXPECT_EQ(screen->messages[0].text, FormatText(kTextUpgraderNotStartedWhy, places.tempDir, std::strerror(ENOTDIR)));
    // The download is removed when the hand-over fails.
    EXPECT_FALSE(fs::exists(app.File("help.htm.uTMP")));
}

TEST_F(TauVevuVavividuTest, ADeclaredSizeOfZeroAllowsAnEmptyFileOnly)
{
    web.Write("empty.dat", "");
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#size=0\r\n#url2=" + server.Url("/files/empty.dat") +
               "\r\n#size2=0"));
    screen->boxAnswers = {kIdYes};  // leave it out, go on
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    // help.htm's 8 bytes exceed the declared 0 and are lost, while the empty file passes.
    EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "done empty.dat.uTMP", "end"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"empty.dat.uTMP", "help.htm", "qlquery", "tmp"}));
}

TEST_F(TauVevuVavividuTest, AMenuCheckWhileTheFinishedPageWaitsOnlyRaisesTheWizard)
{
    const std::string help = server.Url("/files/help.htm");
    Serve(Info("#url=" + help));
    // The finished page stays open, so the menu check meets it.
    screen->finishAtOnce = false;
    std::thread player;
    std::string urlAfterCheck;
    upgrader->OnFileDone = [&](TauVevuVavividu&, const std::string& name) {
        events.push_back("done " + fs::path(name).filename().string());
        // 50 ms after the only download ends, the thread makes a menu check on the user interface
        // thread and then presses the page's OK.
        player = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ui.Call([&] {
                EXPECT_TRUE(Called("wizard finished"));
                upgrader->CheckForUpdate(false);  // Help > 更新
                urlAfterCheck = upgrader->URL;
                screen->UserClosesWizard(false);
            });
        });
    };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    player.join();
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "end"}));
    // The check did nothing but raise the wizard, once.
    EXPECT_EQ(screen->wizardRaises, 1);
    EXPECT_EQ(urlAfterCheck, help);  // no second check
    EXPECT_EQ(std::count(screen->calls.begin(), screen->calls.end(), "ask Fixes"), 1);
    // The phase after the finished page has been closed with its OK.
    EXPECT_EQ(upgrader->Phase(), TauUpgradePhase::Finishing);
    EXPECT_EQ(ReadFile(app.File("help.htm.uTMP")), "new help");
}

TEST_F(TauVevuVavividuTest, AnInformationFileStillArrivingAtItsDeadlineIsALostConnection)
{
    // A byte a second keeps the transfer from stalling; the deadline ends it.
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic check" : "asked for");
        Again();
        bool lost = false;
        upgrader->OnConnLost = [&lost](TauVevuVavividu&) { lost = true; };
        // 1.5 seconds for the whole information file, however steadily it arrives.
        upgrader->InfoDeadlineMs = 1500;
        upgrader->InfoFileURL = server.Url("/slow/100000");
        const auto start = std::chrono::steady_clock::now();
        if (automatic) {
            upgrader->SetAutoCheck(true);
            upgrader->AutoCheckTimerFired();
        } else {
            upgrader->CheckForUpdate(false);
        }
        ASSERT_TRUE(WaitFor([&] { return lost && !upgrader->IsTransferring(); }));
        // The check must end well before the slow body would, within 8 seconds at most.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        if (automatic) {
            // An automatic check shows nothing on the screen.
            EXPECT_TRUE(screen->messages.empty());
        } else {
            ASSERT_EQ(screen->messages.size(), 1u);
            EXPECT_EQ(screen->messages[0].text, Text(txConnectionLost));
        }
        // The component is idle again after the lost connection.
        EXPECT_EQ(upgrader->Phase(), TauUpgradePhase::Idle);
    }
}

TEST_F(TauVevuVavividuTest, ACheckThePlayerAskedForSaysTheFileWasNotSignedByTheReleaseKey)
{
    const std::string info = Info("#url=" + server.Url("/files/help.htm"));
    const struct {
        const char* name;
        std::optional<std::string> signatureFile;  // none: no ".sig" on the server
    } cases[] = {
        {"no signature", std::nullopt},
        {"signed with another key", ReleaseSecretKey::Generate().SignatureFile(info)},
    };
    for (const auto& c : cases) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (automatic ? ", automatic check" : ", asked for"));
            Again();
            web.Write("update.inf", info);
            fs::remove(web.File("update.inf.sig"));
            if (c.signatureFile)
                web.Write("update.inf.sig", *c.signatureFile);
            upgrader->InfoFileURL = server.Url("/files/update.inf");
            if (automatic) {
                upgrader->SetAutoCheck(true);
                upgrader->AutoCheckTimerFired();
            } else {
                upgrader->CheckForUpdate(false);
            }
            // Waits for the outcome event and for the transfer's end.
            ASSERT_TRUE(WaitFor([&] { return !events.empty() && !upgrader->IsTransferring(); }));
            EXPECT_EQ(events, std::vector<std::string>{"no information file"});
            if (automatic) {
                EXPECT_TRUE(screen->messages.empty());
            } else {
                ASSERT_EQ(screen->messages.size(), 1u);
                // A menu check says the file was not signed with the release key and names its
                // address.
                EXPECT_EQ(screen->messages[0].text, FormatText(kTextNotSigned, upgrader->InfoFileURL));
                EXPECT_EQ(screen->messages[0].flags, kErrorBox);
            }
            EXPECT_TRUE(upgrader->FileList().Empty());
            EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
        }
    }
}

TEST(IsOnline, AnInterfaceOtherThanLoopbackThatIsUpWithAnAddress)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr link{};
    link.sa_family = AF_UNSPEC;
    struct Case {
        unsigned flags;
        sockaddr* addr;
        bool online;
    };
    // Only an interface that is up, is not loopback, and has an IPv4 or IPv6 address counts. One
    // with no address or an AF_UNSPEC address does not.
    const Case cases[] = {
        {IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4), false},
        {0, reinterpret_cast<sockaddr*>(&v4), false},
        {IFF_UP, nullptr, false},
        {IFF_UP, &link, false},
        {IFF_UP, reinterpret_cast<sockaddr*>(&v4), true},
        {IFF_UP, reinterpret_cast<sockaddr*>(&v6), true},
    };
    // An up loopback interface with an address leads each list and never counts by itself.
    ifaddrs loopback{};
    loopback.ifa_flags = IFF_UP | IFF_LOOPBACK;
    loopback.ifa_addr = reinterpret_cast<sockaddr*>(&v4);
    for (const Case& c : cases) {
        ifaddrs entry{};
        entry.ifa_flags = c.flags;
        entry.ifa_addr = c.addr;
        // Each case's entry is chained after loopback, so every list has two entries.
        loopback.ifa_next = &entry;
        EXPECT_EQ(AnyInterfaceOnline(&loopback), c.online) << c.flags;
    }
    // An empty list means offline.
    EXPECT_FALSE(AnyInterfaceOnline(nullptr));
}

}  // namespace
}  // namespace ql::upgrade
