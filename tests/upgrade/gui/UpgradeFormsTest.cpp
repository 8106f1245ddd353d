// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade's forms on the offscreen platform; modal ones are answered by
// the test through a timer, boxes through the message-box hook.
#include "platform/qt/MessageBox.h"
#include "upgrade/texts/UpgradeTexts.h"
#include "upgrade/gui/QtUpgradeScreen.h"
#include "upgrade/gui/UpgradeForms.h"
#include "upgrade/gui/UpgradeMessages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ql::upgrade::gui {
namespace {

using qt::MessageBox;

// Tests share one fixture: the application's display name is fixed and simplified Chinese is the
// current language, so the expected captions and texts below match exactly. The message-box hook's
// record is emptied on both sides of each test, so Answered() lists only the boxes that test
// raised.
class UpgradeForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationDisplayName("qlQuery");
        // This language is the one most expected strings here are written in; a test that needs
        // English switches to it itself, and TearDown restores the detected language either way.
        SetCurrentLanguage(TauVevuVavividuLanguage::wlChineseSimplified);
        MessageBox::ClearAnswered();
    }
    void TearDown() override
    {
        // Closing any wizard left open matters because OpenWizard hands back the screen's existing
        // wizard, so a leftover one would leak into the next test.
        screen.CloseWizard();
        MessageBox::ClearAnswered();
        DetectLanguage();
    }

    // Runs `act` on the next modal dialog once it is up.
    static void WhenModal(std::function<void(QDialog&)> act)
    {
        // A polling timer is needed because the call that shows a modal form blocks in its own
        // event loop until the form is answered, so the test cannot act after that call. The timer
        // is heap-allocated and removes itself with deleteLater once it has fired for a dialog.
        auto* timer = new QTimer;
        timer->setInterval(5);
        // Both the timer pointer and act are captured by value, since the lambda runs long after
        // WhenModal has returned.
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            // activeModalWidget is null until the form is shown, and a modal widget that is not a
            // QDialog fails the cast, so polling simply goes on every 5 ms.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Stopping before act runs means act runs once, even when the click inside it
                // starts another nested event loop.
                timer->stop();
                timer->deleteLater();
                act(*d);
            }
        });
        timer->start();
    }

    static QString Q(const char* s) { return QString::fromUtf8(s); }

    // The wizard as the upgrade opens it: on its screen, which owns it.
    TauVevuVavividuWizardForm* OpenWizard(TauWizardLook look = {}, std::function<void(bool)> closed = {})
    {
        // An empty closed callback is replaced by a no-op, so the screen always has something to
        // call when the wizard closes.
        screen.OpenWizard(
            look, closed ? std::move(closed) : [](bool) {});
        // The pointer is owned by the screen, not by the test; asking again while a wizard is open
        // gives the same pointer.
        return screen.Wizard();
    }

    QtUpgradeScreen screen;
};

// The same question is asked twice, answered once with each button: AskUpgrade returns true only
// for YesBtn. The texts checked afterwards are those captured in the last round.
TEST_F(UpgradeForms, NewVersionQuestionReadsTheReleaseNotesAndAnswers)
{
    QString label, yes, later, caption;
    bool onTop = false;
    for (const char* button : {"YesBtn", "LaterBtn"}) {
        // WhenModal is armed before AskUpgrade, because AskUpgrade does not return until the
        // dialog has been clicked.
        WhenModal([&, button](QDialog& d) {
            label = d.findChild<QLabel*>("Label1")->text();
            yes = d.findChild<QPushButton*>("YesBtn")->text();
            later = d.findChild<QPushButton*>("LaterBtn")->text();
            caption = d.windowTitle();
            onTop = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            d.findChild<QPushButton*>(button)->click();
        });
        EXPECT_EQ(AskUpgrade("N"), std::string(button) == "YesBtn") << button;
    }
    // The release notes passed in, here "N", are set between two blank lines inside the fixed
    // question text, with the display name at its start.
    EXPECT_EQ(label, Q("qlQuery已经有新版本推出，\n\nN\n\n您要升级到新版本吗？"));
    EXPECT_EQ(yes, Q("[&Y]是"));
    EXPECT_EQ(later, Q("[&L]稍等一下"));
    EXPECT_EQ(caption, Q("软件升级精灵"));
    EXPECT_TRUE(onTop);
}

TEST_F(UpgradeForms, QuestionGrowsWithItsText)
{
    // The form is only built, never shown, so its size can be read straight after each
    // SetReleaseNotes call.
    TauVevuVavividuUpgradeMessageForm form;
    form.SetReleaseNotes("");
    const int shortHeight = form.height();
    form.SetReleaseNotes("1\n2\n3\n4\n5\n6\n7\n8");
    EXPECT_GT(form.height(), shortHeight);
    // The height rule: the form ends exactly where the label's bottom plus the bottom panel's
    // height end, so eight lines of notes make the label and the form taller while the width stays
    // at 318.
    EXPECT_EQ(form.height(), form.Label1->y() + form.Label1->height() + form.BottomPanel->height());
    EXPECT_EQ(form.width(), 318);
}

// The form is prefilled with the user name passed in but never with the password; OK writes both
// edits back into the referenced strings.
TEST_F(UpgradeForms, PasswordFormShowsTheUserNameAndTakesTheCredentials)
{
    QString shownUser, shownPassword, prompt;
    WhenModal([&](QDialog& d) {
        shownUser = d.findChild<QLineEdit*>("UsernameEdit")->text();
        shownPassword = d.findChild<QLineEdit*>("PasswordEdit")->text();
        prompt = d.findChild<QLabel*>("Label1")->text();
        d.findChild<QLineEdit*>("UsernameEdit")->setText("li");
        d.findChild<QLineEdit*>("PasswordEdit")->setText("s3cret");
        d.findChild<QPushButton*>("OKBtn")->click();
    });
    std::string user = "previous", password = "old";
    EXPECT_TRUE(AskPassword("list.dat", user, password));
    EXPECT_EQ(shownUser, "previous");
    EXPECT_EQ(shownPassword, "");
    EXPECT_TRUE(prompt.contains("\"list.dat\""));
    EXPECT_EQ(user, "li");
    EXPECT_EQ(password, "s3cret");

    // Cancel leaves user and password as they were, even though the user name edit was changed
    // before clicking.
    WhenModal([](QDialog& d) {
        d.findChild<QLineEdit*>("UsernameEdit")->setText("other");
        d.findChild<QPushButton*>("CancelBtn")->click();
    });
    EXPECT_FALSE(AskPassword("list.dat", user, password));
    EXPECT_EQ(user, "li");
    EXPECT_EQ(password, "s3cret");
}

// English is set here, so the expected texts are the English ones.
TEST_F(UpgradeForms, WizardShowsTheProgressItIsFed)
{
    SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
    auto* w = OpenWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->windowTitle(), "Application update wizard");
    EXPECT_EQ(w->LEstimatedTime->text(), "Preparing. . .");
    EXPECT_EQ(w->LCurrentFile->title(), " Current file ");
    EXPECT_FALSE(w->FinishBtn->isEnabled());
    // The side image is checked by size only, 118 by 218 pixels.
    EXPECT_EQ(w->Image1->pixmap().size(), QSize(118, 218));

    w->SetFile("http://127.0.0.1/qnlr/GameData.mdb", 2, 3);
    w->SetSize(3 * 1024 * 1024);
    // Worked values: SetSize gets 3145728 bytes, shown as 3145728 / 1024 = 3072.0 Kb; 3725 seconds
    // left are 1 h 2 min 5 s, shown as 1:02:05; 40 and 80 go straight to the current-file and
    // all-files progress bars.
    w->SetProgress(40, 80, 512.5f, 3725);
    EXPECT_EQ(w->FileURL->text(), "http://127.0.0.1/qnlr/GameData.mdb");
    EXPECT_EQ(w->AllDownloading->text(), "Downloading 2 of 3");
    EXPECT_EQ(w->LFileSize->text(), "File size: 3072.0 Kb");
    EXPECT_EQ(w->LTransferRate->text(), "Transfer rate: 512.5 Kb/s");
    EXPECT_EQ(w->LEstimatedTime->text(), "Estimated time left: 1:02:05");
    EXPECT_EQ(w->ProgressCurrentFile->value(), 40);
    EXPECT_EQ(w->ProgressAllFiles->value(), 80);
    EXPECT_EQ(OpenWizard(), w);  // at most one
}

TEST_F(UpgradeForms, HiddenLocationLeavesOutTheAddressLine)
{
    // With the file location hidden, the address line and its caption are hidden and the
    // current-file group shrinks to 95 pixels high at y 44, with its contents moved up; stayOnTop
    // false drops the stays-on-top hint.
    TauWizardLook look;
    look.hideFileLocation = true;
    look.stayOnTop = false;
    auto* w = OpenWizard(look);
    EXPECT_TRUE(w->FileURL->isHidden());
    EXPECT_TRUE(w->LDownloadingFileFrom->isHidden());
    EXPECT_EQ(w->LCurrentFile->height(), 95);
    EXPECT_EQ(w->LCurrentFile->y(), 44);
    EXPECT_EQ(w->LFileSize->y(), 14);
    EXPECT_EQ(w->ProgressCurrentFile->y(), 66);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(UpgradeForms, ClosingDuringTheDownloadsAsksAndAbortsOnlyOnYes)
{
    int closed = 0, aborted = 0;
    // The closed callback counts closes and, through its flag, aborts, so the test can tell a
    // refused close from an abort.
    auto* w = OpenWizard({}, [&](bool abort) {
        ++closed;
        aborted += abort;
    });

    // SetNextAnswer queues the answer the hook gives to the next box, so no real box is shown and
    // the box's text, caption and icon are recorded.
    MessageBox::SetNextAnswer(QMessageBox::No);
    w->close();  // the title-bar button
    ASSERT_EQ(MessageBox::Answered().size(), 1u);
    EXPECT_EQ(MessageBox::Answered()[0].text, Q("升级操作尚未完成，\n您确定要放弃升级吗？"));
    EXPECT_EQ(MessageBox::Answered()[0].caption, "qlQuery");
    EXPECT_EQ(MessageBox::Answered()[0].icon, QMessageBox::Question);
    // Answering No keeps the same wizard open and does not call the closed callback.
    EXPECT_EQ(screen.Wizard(), w);
    EXPECT_EQ(closed + aborted, 0);

    // Cancel asks the same question; Yes closes the wizard and reports it once as an abort.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    w->CancelBtn->click();
    EXPECT_EQ(screen.Wizard(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(aborted, 1);
}

TEST_F(UpgradeForms, FinishedWizardClosesByItsButtonWithoutAsking)
{
    int closed = 0, aborted = 0;
    auto* w = OpenWizard({}, [&](bool abort) {
        ++closed;
        aborted += abort;
    });
    // ShowFinished hides both progress groups, disables Cancel and enables Finish, whose click
    // closes the wizard without a question and reports no abort.
    w->ShowFinished();
    EXPECT_EQ(w->WizardTitle->text(), Q("升级完成！"));
    EXPECT_EQ(w->AfterNote->text(), Q("qlQuery 已经升级完成，\n\n请按[确定]键重新启动程序"));
    EXPECT_TRUE(w->LCurrentFile->isHidden());
    EXPECT_TRUE(w->LAllFiles->isHidden());
    EXPECT_FALSE(w->CancelBtn->isEnabled());
    EXPECT_TRUE(w->FinishBtn->isEnabled());
    EXPECT_EQ(w->FinishBtn->text(), Q("[&O]确定"));
    w->FinishBtn->click();
    EXPECT_TRUE(MessageBox::Answered().empty());
    EXPECT_EQ(screen.Wizard(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(aborted, 0);
}

// A release note or a file name holding HTML is shown as it is, so it cannot
// hide or restyle the question around it.
TEST_F(UpgradeForms, TextFromTheServerIsNeverMarkup)
{
    // Each form is fed the same HTML text and must show it verbatim, with its labels set to plain
    // text.
    const std::string html = "<h1 style=\"font-size:1px\">x</h1><img src=\"y\">";
    const QString shownHtml = QString::fromStdString(html);
    std::vector<std::pair<QString, QString>> seen;  // form, what it showed
    // record checks the label's text format, naming the form on failure, and keeps the shown text
    // for the containment check at the end.
    const auto record = [&](QDialog& d, QLabel* label) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << d.objectName().toStdString();
        seen.emplace_back(d.objectName(), label->text());
    };

    WhenModal([&](QDialog& d) {
        record(d, d.findChild<QLabel*>("Label1"));
        d.findChild<QPushButton*>("LaterBtn")->click();
    });
    EXPECT_FALSE(screen.AskUpgrade(html));

    WhenModal([&](QDialog& d) {
        record(d, d.findChild<QLabel*>("Label1"));
        d.findChild<QPushButton*>("CancelBtn")->click();
    });
    std::string user, password;
    // The file name in the password prompt is built from the same HTML text.
    EXPECT_FALSE(screen.AskPassword(html + ".dll", user, password));

    // A real box, not answered from the queue.
    WhenModal([&](QDialog& d) {
        // Nothing is queued on the hook here, so Message shows a real QMessageBox, and the answer
        // comes from clicking its No button.
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        seen.emplace_back("box", box->text());
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(screen.Message(LostFileQuestion(html + ".dll", 404)), kIdNo);

    // Three texts are expected, one from each of the three forms, and each must contain the HTML
    // unchanged.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [form, text] : seen)
        EXPECT_TRUE(text.contains(shownHtml)) << form.toStdString() << ": " << text.toStdString();

    // The wizard gets no server text here, so its labels are checked for plain text format only.
    auto* w = OpenWizard();
    for (QLabel* label : w->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(UpgradeForms, UpgradeMessagesUseTheCaptionAndFlags)
{
    // Each case maps a flags value to the icon, the buttons and the stays-on-top state of the box
    // shown, and to Message's result for the queued answer. The last case queues NoButton, as a
    // box closed without a button, and Message still returns kIdNo.
    const struct {
        int flags;
        QMessageBox::StandardButton answer;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool onTop;
        int result;
    } cases[] = {
        {16, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, false, kIdOk},
        {64, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, false, kIdOk},
        {36, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, false, kIdNo},
        {0x1034, QMessageBox::Yes, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, true, kIdYes},
        {36, QMessageBox::NoButton, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, false, kIdNo},
    };
    // The static_assert ties the literal flags in the table to the named constants used elsewhere,
    // so a change in a constant stops the build here.
    static_assert(kErrorBox == 16 && kInformationBox == 64 && kAbortQuestionBox == 36 &&
                  kLostFileQuestionBox == 0x1034);
    for (const auto& c : cases) {
        // Clearing the record each round keeps Answered()[0] pointing at this round's box.
        MessageBox::ClearAnswered();
        MessageBox::SetNextAnswer(c.answer);
        // Only the flags vary between rounds; the text and the caption are the same each time.
        EXPECT_EQ(screen.Message(UpgradeMessage(Text(txNoUpdate), c.flags)), c.result) << c.flags;
        ASSERT_EQ(MessageBox::Answered().size(), 1u);
        const auto& shown = MessageBox::Answered()[0];
        EXPECT_EQ(shown.caption, Q("软件升级精灵"));
        EXPECT_EQ(shown.text, Q("没有发现新的版本，您目前已经是最新版本。"));
        EXPECT_EQ(shown.icon, c.icon) << c.flags;
        EXPECT_EQ(shown.buttons, c.buttons) << c.flags;
        EXPECT_EQ(shown.stayOnTop, c.onTop) << c.flags;
    }
}

}  // namespace
}  // namespace ql::upgrade::gui
