// SPDX-License-Identifier: GPL-3.0-or-later
// The component on a window: its screen is the program's forms and boxes,
// its automatic check a timer of the event loop, and the application
// quitting ends what it waits for.
#include "upgrade/gui/TauVevuVavividu.h"

#include "platform/qt/MessageBox.h"
#include "upgrade/install/FileDigest.h"
#include "upgrade/install/ReleaseSignature.h"
#include "upgrade/gui/UpgradeForms.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace ql::upgrade::gui {
namespace {

using test::HttpTestServer;
using test::ReadFile;
using test::TempDir;

// The new-version question and the finished wizard are answered as a user
// would, with their buttons.
TEST(TauVevuVavividuWindow, TheFormsAskAndShowTheDownloads)
{
    QApplication::setApplicationDisplayName("qlQuery");
    SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
    TempDir app, web;
    HttpTestServer server{web.Path()};
    std::filesystem::create_directories(app.Path() + "/tmp");
    TauUpgradePlaces places{app.Path() + "/", app.Path() + "/qlquery", app.Path() + "/tmp/"};
    web.Write("help.htm", "new help");
    const ReleaseSecretKey releaseKey = ReleaseSecretKey::Generate();
    const std::string info = "#date=09/06/2011\r\n#url=" + server.Url("/files/help.htm") +
                             "\r\n#sha256=" + FileSha256(web.File("help.htm")) + "\r\n";
    web.Write("update.inf", info);
    web.Write("update.inf.sig", releaseKey.SignatureFile(info));

    TauVevuVavividu component(nullptr, places);
    component.VersionDate = "09/05/2011";
    component.InfoFileURL = server.Url("/files/update.inf");
    component.ReleaseKey = releaseKey.PublicKey();
    std::vector<std::string> events;
    component.OnEndUpgrade = [&events](upgrade::TauVevuVavividu&, bool& restart) {
        events.push_back("end");
        restart = false;
    };
    bool asked = false;
    int wizardSeen = 0;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            d && d->objectName() == "TauVevuVavividuUpgradeMessageForm") {
            asked = true;
            d->findChild<QPushButton*>("YesBtn")->click();
        }
        if (auto* w = component.Screen().Wizard()) {
            ++wizardSeen;
            if (w->FinishBtn->isEnabled()) {
                answerer.stop();
                w->FinishBtn->click();
            }
        }
    });
    answerer.start();
    // No box is expected; one would take this answer instead of waiting.
    qt::MessageBox::ClearAnswered();
    qt::MessageBox::SetNextAnswer(QMessageBox::No);
    component.CheckForUpdate(false);
    ASSERT_EQ(component.Ui().WaitWhileProcessing([&] { return !events.empty() && !component.IsTransferring(); }, 10000),
              UiThread::WaitResult::Done);
    EXPECT_TRUE(asked);
    EXPECT_GT(wizardSeen, 0);
    EXPECT_EQ(events, std::vector<std::string>{"end"});
    EXPECT_EQ(component.Screen().Wizard(), nullptr);
    EXPECT_EQ(ReadFile(app.File("help.htm.uTMP")), "new help");
    EXPECT_TRUE(qt::MessageBox::Answered().empty());
    qt::MessageBox::ClearAnswered();

    // The automatic check runs on the event loop's timer.
    EXPECT_FALSE(component.AutoCheckArmed());
    component.SetAutoCheck(true);
    EXPECT_TRUE(component.AutoCheckArmed());
    component.SetAutoCheck(false);
    EXPECT_FALSE(component.AutoCheckArmed());
    DetectLanguage();
}

}  // namespace
}  // namespace ql::upgrade::gui
