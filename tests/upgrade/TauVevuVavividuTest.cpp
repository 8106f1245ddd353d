// The upgrade component against a local server: the check, the question, the
// downloads with the wizard, lost files and the automatic check's timer. Boxes
// are answered through the message-box hook, forms through a timer.
#include "upgrade/gui/TauVevuVavividu.h"

#include "platform/qt/MessageBox.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/FileDigest.h"
#include "upgrade/UpgradeLauncher.h"
#include "upgrade/gui/UpgradeForms.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UrlRecorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QUrl>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>

namespace ql::upgrade::gui {
namespace {

using qt::MessageBox;
using test::HttpTestServer;
using test::ReadFile;
using test::TempDir;
using test::UrlRecorder;
namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TauVevuVavividuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationDisplayName("qlQuery");
        SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
        MessageBox::ClearAnswered();
        fs::create_directories(app.Path() + "/tmp");
        places.appDir = app.Path() + "/";
        places.exeName = places.appDir + "qlquery";
        places.tempDir = app.Path() + "/tmp/";
        app.Write("qlquery", "old program");
        app.Write("help.htm", "old help");
        web.Write("qlquery", "new program");
        web.Write("help.htm", "new help");
        upgrader = std::make_unique<TauVevuVavividu>(nullptr, places);
        upgrader->VersionDate = "09/05/2011";
        upgrader->SetOnlineProbe([this] { return online; });
        upgrader->OnEndUpgrade = [this](TauVevuVavividu&, bool& restart) {
            events.push_back("end");
            restart = false;  // the hand-over is looked at on its own
        };
        upgrader->OnAborted = [this](TauVevuVavividu&) { events.push_back("aborted"); };
        upgrader->OnLostFile = [this](TauVevuVavividu&, const std::string&, int code, bool&) {
            events.push_back("lost " + std::to_string(code));
        };
        upgrader->OnFileDone = [this](TauVevuVavividu&, const std::string& name) {
            events.push_back("done " + fs::path(name).filename().string());
        };
        upgrader->OnNoUpdateAvailable = [this](TauVevuVavividu&) { events.push_back("none"); };
        upgrader->OnHostUnreachable = [this](TauVevuVavividu&, const std::string&, const std::string&) {
            events.push_back("unreachable");
        };
        upgrader->OnProgress = [this](TauVevuVavividu&, const std::string&, int64_t, int64_t, uint32_t, int64_t,
                                      uint8_t, uint8_t total, float) { lastTotal = total; };
    }
    void TearDown() override
    {
        answerer.reset();
        upgrader.reset();
        TauVevuVavividuWizardForm::CloseWithoutAsking();
        MessageBox::ClearAnswered();
        DetectLanguage();
    }

    std::string Info(const std::string& files) const
    {
        return "#date=09/06/2011\r\n#message={Fixes}\r\n" + files + "\r\n";
    }
    void Serve(const std::string& info) { web.Write("update.inf", info); upgrader->InfoFileURL = server.Url("/files/update.inf"); }

    // Answers the new-version question with Yes and the finished wizard with
    // its OK button, as a user would.
    void AcceptAndFinish()
    {
        answerer = std::make_unique<QTimer>();
        answerer->setInterval(5);
        QObject::connect(answerer.get(), &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                d && d->objectName() == "TauVevuVavividuUpgradeMessageForm") {
                asked = true;
                d->findChild<QPushButton*>("YesBtn")->click();
            }
            if (auto* w = TauVevuVavividuWizardForm::Current(); w && w->FinishBtn->isEnabled()) {
                answerer->stop();
                w->FinishBtn->click();
            }
        });
        answerer->start();
    }

    bool WaitFor(const std::function<bool()>& done)
    {
        return upgrader->Ui().WaitWhileProcessing(done, 10000) == UiThread::WaitResult::Done;
    }
    // An outcome was raised and the transfer's run is over.
    bool Ended() const
    {
        return std::find_if(events.begin(), events.end(), [](const std::string& e) {
                   return e == "end" || e == "aborted" || e == "none" || e == "unreachable";
               }) != events.end() &&
               !upgrader->IsTransferring();
    }

    TempDir app, web;
    HttpTestServer server{web.Path()};
    TauUpgradePlaces places;
    std::unique_ptr<TauVevuVavividu> upgrader;
    std::vector<std::string> events;
    bool online = true;
    bool asked = false;
    std::unique_ptr<QTimer> answerer;  // answers the forms until the test ends
    int lastTotal = -1;
};

TEST_F(TauVevuVavividuTest, AcceptedUpdateDownloadsEveryFileNextToItsTarget)
{
    const std::string digest = FileSha256(web.File("qlquery"));
    Serve(Info("#url=" + server.Url("/files/qlquery") + "\r\n#sha256=" + digest + "\r\n#url2=" +
               server.Url("/files/help.htm") + "=%current%docs/help.htm"));
    AcceptAndFinish();
    EXPECT_FALSE(upgrader->CheckForUpdate(false));  // returns at once
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));

    EXPECT_TRUE(asked);
    EXPECT_EQ(events, (std::vector<std::string>{"done qlquery.uTMP", "done help.htm.uTMP", "end"}));
    EXPECT_EQ(lastTotal, 100);
    EXPECT_TRUE(upgrader->UpdateFound);
    EXPECT_EQ(ReadFile(app.File("qlquery.uTMP")), "new program");
    EXPECT_EQ(ReadFile(app.File("docs/help.htm.uTMP")), "new help");
    EXPECT_EQ(ReadFile(app.File("qlquery")), "old program");
    EXPECT_EQ(upgrader->UpgradeMethodCode, 0);

}

TEST_F(TauVevuVavividuTest, LostFilesAbortOrAreLeftOutAsAnswered)
{
    struct Case {
        const char* name;
        std::string files;
        QMessageBox::StandardButton answer;
        std::vector<std::string> events;
        std::vector<std::string> appFiles;
        QString caption;
    };
    const std::string good = "#url=" + server.Url("/files/help.htm");
    const std::vector<Case> cases = {
        {"missing file, No", good + "\r\n#url2=" + server.Url("/files/gone.dll"), QMessageBox::No,
         {"done help.htm.uTMP", "lost 404", "aborted"}, {"help.htm", "qlquery", "tmp"}, "Error #404"},
        {"missing file, Yes", "#url=" + server.Url("/files/gone.dll") + "\r\n#url2=" + server.Url("/files/help.htm"),
         QMessageBox::Yes, {"lost 404", "done help.htm.uTMP", "end"}, {"help.htm", "help.htm.uTMP", "qlquery", "tmp"},
         "Error #404"},
        {"wrong digest, No", good + "\r\n#sha256=" + std::string(64, 'a'), QMessageBox::No, {"lost 0", "aborted"},
         {"help.htm", "qlquery", "tmp"}, "Error #0"},
        {"target above every place, No", good + "=%current%../../escaped.txt", QMessageBox::No, {"lost 0", "aborted"},
         {"help.htm", "qlquery", "tmp"}, "Error #0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        events.clear();
        SetUp();
        Serve(Info(c.files));
        MessageBox::SetNextAnswer(c.answer);
        AcceptAndFinish();
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] { return Ended(); }));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(FilesIn(app.Path()), c.appFiles);
        ASSERT_EQ(MessageBox::Answered().size(), 1u);
        EXPECT_EQ(MessageBox::Answered()[0].caption, c.caption);
        EXPECT_EQ(ReadFile(app.File("help.htm")), "old help");
        EXPECT_FALSE(fs::exists(app.Path() + "/../escaped.txt.uTMP"));
    }
}

TEST_F(TauVevuVavividuTest, PasswordFormRetriesWithTheCredentialsOrAborts)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TearDown();
        events.clear();
        SetUp();
        Serve(Info("#url=" + server.Url("/auth/help.htm")));
        AcceptAndFinish();
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, ok] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != "TauVevuVavividuPasswordForm")
                return;
            timer->stop();
            timer->deleteLater();
            d->findChild<QLineEdit*>("UsernameEdit")->setText("user");
            d->findChild<QLineEdit*>("PasswordEdit")->setText("secret");
            d->findChild<QPushButton*>(ok ? "OKBtn" : "CancelBtn")->click();
        });
        timer->start();
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] { return Ended(); }));
        if (ok) {
            EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "end"}));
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
    upgrader->MiscFilesUpgrade = TacMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent;
    web.Write("qlquery", "old program");  // same size as the installed one
    web.Write("same.dat", "12345");
    web.Write("other.dat", "123456");
    app.Write("same.dat", "abcde");
    app.Write("other.dat", "abcde");
    std::vector<std::string> started;
    upgrader->OnFileStart = [&started](TauVevuVavividu&, const std::string& url, int64_t, HttpTime, bool& go) {
        started.push_back(url.substr(url.rfind('/') + 1) + (go ? " get" : " skip"));
    };
    Serve(Info("#url=" + server.Url("/files/qlquery") + "\r\n#url2=" + server.Url("/files/same.dat") +
               "\r\n#url3=" + server.Url("/files/other.dat")));
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(started, (std::vector<std::string>{"qlquery get", "same.dat skip", "other.dat get"}));
    EXPECT_EQ(events, (std::vector<std::string>{"done qlquery.uTMP", "done other.dat.uTMP", "end"}));
    EXPECT_FALSE(fs::exists(app.File("same.dat.uTMP")));
}

TEST_F(TauVevuVavividuTest, LaterDeclinedAndRedirectDownloadNothing)
{
    // Declined by the host's handler: no question, later.
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    bool later = false;
    upgrader->OnLaterUpgrade = [&later](TauVevuVavividu&) { later = true; };
    upgrader->OnBeginUpgrade = [](TauVevuVavividu&, const std::string& msg, TacUpgradeMethod, TauStringList& files,
                                  bool& can) {
        EXPECT_EQ(msg, "Fixes");
        EXPECT_EQ(files.Count(), 1);
        can = false;
    };
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return later && !upgrader->IsTransferring(); }));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(upgrader->UpdateFound);  // the handler's answer clears it

    // The release only points at a web page: opened, nothing downloaded.
    UrlRecorder recorder({"http"});
    upgrader->OnBeginUpgrade = nullptr;
    Serve("#date=09/06/2011\r\n#method=2\r\n#url=example.org/release\r\n");
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return !recorder.opened.empty() && !upgrader->IsTransferring(); }));
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl("http://example.org/release")});
    EXPECT_TRUE(asked);
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
}

TEST_F(TauVevuVavividuTest, BrokenDownloadSaysSoAndLeavesNoDownloadBehind)
{
    // Cut short of its length; cut without a length (the last chunk never
    // comes); a server that goes silent after the status.
    upgrader->OnConnLost = [this](TauVevuVavividu&) { events.push_back("lost connection"); };
    upgrader->StallTimeout = 300;
    for (const std::string path : {"/cut/1000/5000", "/chunked/700", "/stall/500"}) {
        SCOPED_TRACE(path);
        events.clear();
        MessageBox::ClearAnswered();
        Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url(path) + "=%current%qlquery"));
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        AcceptAndFinish();
        ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] {
            return !events.empty() && events.back() == "lost connection" && !upgrader->IsTransferring() &&
                   !TauVevuVavividuWizardForm::Current();
        }));
        EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "lost connection"}));
        ASSERT_EQ(MessageBox::Answered().size(), 1u);
        EXPECT_EQ(MessageBox::Answered()[0].text.toStdString(), Text(30));
        EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
        EXPECT_EQ(ReadFile(app.File("qlquery")), "old program");
    }
}

TEST_F(TauVevuVavividuTest, MenuCheckDuringTheDownloadsDoesNothingAndAbortCleansUp)
{
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url("/slow/100000") +
               "=%current%slow.dat"));
    int files = 0;
    upgrader->OnFileStart = [&files](TauVevuVavividu&, const std::string&, int64_t, HttpTime, bool&) { ++files; };
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return files == 2 && fs::exists(app.File("slow.dat.uTMP")); }));
    const std::string downloading = upgrader->URL;
    upgrader->CheckForUpdate(false);
    EXPECT_EQ(upgrader->URL, downloading);
    EXPECT_FALSE(upgrader->InfoMode);
    EXPECT_TRUE(upgrader->IsTransferring());

    upgrader->AbortUpgrade();
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "aborted"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
    EXPECT_EQ(TauVevuVavividuWizardForm::Current(), nullptr);
}

TEST_F(TauVevuVavividuTest, QueryOnlyWaitsAndNeverAsks)
{
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
    EXPECT_FALSE(asked);
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));

    auto fresh = std::make_unique<TauVevuVavividu>(nullptr, places);
    fresh->VersionDate = "09/06/2011";
    fresh->InfoFileURL = upgrader->InfoFileURL;
    EXPECT_FALSE(fresh->CheckForUpdate(true));
    fresh->InfoFileURL = server.Url("/files/missing.inf");
    EXPECT_FALSE(fresh->CheckForUpdate(true));
}

TEST_F(TauVevuVavividuTest, AutomaticCheckWaitsForTheNetworkAndRetriesAnUnreachableHostSilently)
{
    upgrader->ShowMessages.Include(TauShowMessage::mHostUnreachable);
    upgrader->ShowMessages.Include(TauShowMessage::mNoUpdateAvailable);
    upgrader->InfoFileURL = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/qnlr/update.inf";
    EXPECT_FALSE(upgrader->AutoCheckArmed());
    upgrader->SetAutoCheck(true);
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    online = false;
    upgrader->AutoCheckTimerFired();
    EXPECT_FALSE(upgrader->AutoChecked);
    EXPECT_FALSE(upgrader->IsTransferring());
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    online = true;
    upgrader->AutoCheckTimerFired();
    EXPECT_TRUE(upgrader->AutoChecked);
    EXPECT_FALSE(upgrader->AutoCheckArmed());
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, std::vector<std::string>{"unreachable"});
    EXPECT_TRUE(MessageBox::Answered().empty());  // nothing shown, tried again later
    EXPECT_FALSE(upgrader->AutoChecked);
    EXPECT_TRUE(upgrader->AutoCheckArmed());

    // Reached now and nothing newer: still silent, and not checked again.
    Serve("#date=09/05/2011\r\n#url=x\r\n");
    events.clear();
    upgrader->AutoCheckTimerFired();
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, std::vector<std::string>{"none"});
    EXPECT_TRUE(MessageBox::Answered().empty());
    EXPECT_FALSE(upgrader->AutoCheckArmed());

    // The same from the menu says so.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    events.clear();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text.toStdString(), Text(24));

    upgrader->SetAutoCheck(false);
    EXPECT_FALSE(upgrader->AutoCheckArmed());
}

TEST_F(TauVevuVavividuTest, AfterRestartOnlyForTheRestartArgument)
{
    const std::vector<std::pair<QStringList, bool>> cases = {
        {{"qlquery", "/afterupgrade0"}, true},  {{"qlquery", "/afterupgrade1"}, true},
        {{"qlquery", "/afterupgrade"}, true},   {{"qlquery"}, false},
        {{"qlquery", "/afterupgrade01"}, false}, {{"qlquery", "/afterupgradeX"}, false},
        {{"qlquery", "/AFTERUPGRADE0"}, false}, {{"qlquery", "x", "/afterupgrade0"}, false},
    };
    for (const auto& [args, raised] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        bool seen = false;
        upgrader->OnAfterRestart = [&seen](TauVevuVavividu&) { seen = true; };
        upgrader->Loaded(args);
        EXPECT_EQ(seen, raised);
    }
}

TEST_F(TauVevuVavividuTest, RolledBackUpgradeIsReportedOnceAtStart)
{
    std::ofstream(places.tempDir + kFailureFileName) << "Cannot put in place x";
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    upgrader->Loaded({"qlquery"});
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text, "Cannot put in place x");
    upgrader->Loaded({"qlquery"});
    EXPECT_EQ(MessageBox::Answered().size(), 1u);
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
    const Case cases[] = {
        {IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4), false},
        {0, reinterpret_cast<sockaddr*>(&v4), false},
        {IFF_UP, nullptr, false},
        {IFF_UP, &link, false},
        {IFF_UP, reinterpret_cast<sockaddr*>(&v4), true},
        {IFF_UP, reinterpret_cast<sockaddr*>(&v6), true},
    };
    ifaddrs loopback{};
    loopback.ifa_flags = IFF_UP | IFF_LOOPBACK;
    loopback.ifa_addr = reinterpret_cast<sockaddr*>(&v4);
    for (const Case& c : cases) {
        ifaddrs entry{};
        entry.ifa_flags = c.flags;
        entry.ifa_addr = c.addr;
        loopback.ifa_next = &entry;
        EXPECT_EQ(AnyInterfaceOnline(&loopback), c.online) << c.flags;
    }
    EXPECT_FALSE(AnyInterfaceOnline(nullptr));
}

TEST_F(TauVevuVavividuTest, AnInformationFileOverItsLimitIsAMissingOne)
{
    upgrader->OnNoInfoFile = [this](TauVevuVavividu&) { events.push_back("no info file"); };
    upgrader->ShowMessages.Include(TauShowMessage::mNoInfoFile);
    web.Write("huge.inf", Info("#url=" + server.Url("/files/help.htm")) + std::string(kMaxInfoFileSize, ' '));
    for (const std::string& url : {server.Url("/endless"), server.Url("/big/1048577"), server.Url("/files/huge.inf"),
                                  "file://" + web.File("huge.inf")}) {
        SCOPED_TRACE(url);
        events.clear();
        MessageBox::ClearAnswered();
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        upgrader->InfoFileURL = url;
        // A check is not started while the last one's worker is still ending.
        ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
        EXPECT_FALSE(upgrader->CheckForUpdate(true));
        EXPECT_EQ(events, (std::vector<std::string>{"no info file"}));
        ASSERT_EQ(MessageBox::Answered().size(), 1u);
        EXPECT_EQ(MessageBox::Answered()[0].text.toStdString(), Text(25));
    }
    // At the limit it is read.
    web.Write("full.inf", Info("#url=" + server.Url("/files/help.htm")));
    web.Write("full.inf", ReadFile(web.File("full.inf")) + std::string(kMaxInfoFileSize - ReadFile(web.File("full.inf")).size(), ' '));
    upgrader->InfoFileURL = server.Url("/files/full.inf");
    ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
}

TEST_F(TauVevuVavividuTest, ADownloadLargerThanItsDeclaredSizeIsALostFile)
{
    // "new help" has 8 bytes, "new program" 11.
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#size=7\r\n#url2=" + server.Url("/files/qlquery") +
               "\r\n#size2=11"));
    MessageBox::SetNextAnswer(QMessageBox::Yes);  // leave it out, go on
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "done qlquery.uTMP", "end"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "qlquery.uTMP", "tmp"}));
    EXPECT_EQ(upgrader->FileSizeLimits, (std::vector<int64_t>{7, 11}));

    // Without a declared size the limit is the default one.
    Serve(Info("#url=" + server.Url("/files/help.htm")));
    ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
    EXPECT_TRUE(upgrader->CheckForUpdate(true));
    EXPECT_EQ(upgrader->FileSizeLimits, (std::vector<int64_t>{kDefaultDownloadLimit}));
}

TEST_F(TauVevuVavividuTest, WhatAnInformationFileFromTheWebNamesIsFetchedFromTheWebOnly)
{
    test::SilentListener other;
    const std::string local = "127.0.0.1:" + std::to_string(other.Port());
    web.Write("secret.txt", "local secret");
    Serve(Info("#url=file://" + web.File("secret.txt") + "=%current%secret.txt\r\n#url2=gopher://" + local +
               "/1x=%current%gopher.txt\r\n#url3=dict://" + local + "/d:x=%current%dict.txt\r\n#url4=" +
               server.Url("/files/help.htm")));
    std::vector<std::string> lost;
    upgrader->OnLostFile = [&](TauVevuVavividu&, const std::string& url, int, bool& go) {
        lost.push_back(url);
        go = true;
    };
    upgrader->ShowMessages.Exclude(TauShowMessage::mLostFile);
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(lost.size(), 3u);
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP", "end"}));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "help.htm.uTMP", "qlquery", "tmp"}));
    EXPECT_FALSE(other.Connected());

    // The redirect release opens web pages only.
    UrlRecorder recorder({"gopher", "http"});
    upgrader->OnBeginUpgrade = nullptr;
    Serve("#date=09/06/2011\r\n#method=2\r\n#url=gopher://" + local + "/1x\r\n");
    ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
    asked = false;
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return asked && !upgrader->IsTransferring(); }));
    EXPECT_TRUE(recorder.opened.isEmpty());

    // An information file the user set as a local file may name local files.
    events.clear();
    app.Write("update.inf", Info("#url=file://" + web.File("secret.txt") + "=%current%secret.txt"));
    upgrader->InfoFileURL = "file://" + app.File("update.inf");
    ASSERT_TRUE(WaitFor([this] { return !upgrader->IsTransferring(); }));
    AcceptAndFinish();
    upgrader->CheckForUpdate(false);
    ASSERT_TRUE(WaitFor([this] { return Ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"done secret.txt.uTMP", "end"}));
}

// Files this process writes may not grow past the limit while it lives: a
// write beyond it fails (EFBIG) as one to a full disk does (ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(TauVevuVavividuTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    upgrader->OnConnLost = [this](TauVevuVavividu&) { events.push_back("lost connection"); };
    web.Write("large.dat", std::string(1 << 20, 'x'));
    Serve(Info("#url=" + server.Url("/files/help.htm") + "\r\n#url2=" + server.Url("/files/large.dat")));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    AcceptAndFinish();
    {
        const FileSizeLimit limit(256 * 1024);
        upgrader->CheckForUpdate(false);
        ASSERT_TRUE(WaitFor([this] {
            return !MessageBox::Answered().empty() && !upgrader->IsTransferring() &&
                   !TauVevuVavividuWizardForm::Current();
        }));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"done help.htm.uTMP"}));
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text.toStdString(),
              FormatText(kTextOutputFailed, app.File("large.dat.uTMP"), std::strerror(EFBIG)));
    EXPECT_EQ(FilesIn(app.Path()), (std::vector<std::string>{"help.htm", "qlquery", "tmp"}));
}

}  // namespace
}  // namespace ql::upgrade::gui
