// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/texts/UpgradeDialogTexts.h"

#include "upgrade/texts/UpgradeTexts.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

class DialogTexts : public ::testing::Test {
protected:
    // Calling DetectLanguage here drops the language a test forced with SetCurrentLanguage, so it
    // cannot leak into later tests.
    void TearDown() override { DetectLanguage(); }
};

TEST_F(DialogTexts, QuestionSetsTheReleaseNotesOnLinesOfTheirOwn)
{
    SetCurrentLanguage(TauVevuVavividuLanguage::wlChineseSimplified);
    EXPECT_EQ(UpgradeQuestionText("T", "N"), "T已经有新版本推出，\n\nN\n\n您要升级到新版本吗？");
    // With empty notes, the whole notes paragraph and its blank line are left out, not just the
    // text.
    EXPECT_EQ(UpgradeQuestionText("T", ""), "T已经有新版本推出，\n\n您要升级到新版本吗？");
    SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
    EXPECT_EQ(UpgradeQuestionText("qlQuery", "More questions."),
              "A newer version of qlQuery was released.\n\nMore questions.\n\n"
              "Do you want to update your version with the latest one?");
}

// Sizes are shown in Kb with one decimal: 1536/1024 = 1.5 and 209715200/1024 = 204800.0. Times are
// shown as h:mm:ss: 3*3600+7*60+5 seconds gives 3:07:05. A negative time shows as zero.
TEST_F(DialogTexts, WizardLabels)
{
    SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {WizardCounterText(2, 3), "Downloading 2 of 3"},
        {WizardSizeText(0), "File size: 0.0 Kb"},
        {WizardSizeText(1536), "File size: 1.5 Kb"},
        {WizardSizeText(209715200), "File size: 204800.0 Kb"},
        {WizardRateText(12.25f), "Transfer rate: 12.2 Kb/s"},
        {WizardTimeLeftText(0), "Estimated time left: 0:00:00"},
        {WizardTimeLeftText(3 * 3600 + 7 * 60 + 5), "Estimated time left: 3:07:05"},
        {WizardTimeLeftText(59), "Estimated time left: 0:00:59"},
        {WizardTimeLeftText(-4), "Estimated time left: 0:00:00"},
        {WizardFinishedNote("qlQuery"),
         "The update of qlQuery has been successfully completed.\n\nPress the OK button to restart program."},
        {LostFileCaption(404), "Error #404"},
        {LostFileText("tool.dll"),
         "File tool.dll not found or inaccessible.\n\nTry to skip this file and continue upgrade?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // Only the quoted file name is checked, so the wording of this text may change.
    EXPECT_NE(PasswordRequestText("list.dat").find("\"list.dat\""), std::string::npos);
}

TEST_F(DialogTexts, WizardCloseAsksUnlessFinishedByItsButton)
{
    using R = TauWizardCloseRule;
    int asked = 0;
    const auto yes = [&] {
        ++asked;
        return true;
    };
    const auto no = [&] {
        ++asked;
        return false;
    };
    // Closing through the Finish button never calls the question callback. Any other way of
    // closing calls it once: false keeps the wizard open, and true closes it and aborts the
    // upgrade. That makes two calls in all.
    EXPECT_EQ(R::OnCloseRequest(R::Via::FinishButton, yes), R::Outcome::Close);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(R::OnCloseRequest(R::Via::Other, no), R::Outcome::Stay);
    EXPECT_EQ(R::OnCloseRequest(R::Via::Other, yes), R::Outcome::CloseAndAbort);
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace ql::upgrade
