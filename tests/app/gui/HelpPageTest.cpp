// SPDX-License-Identifier: GPL-3.0-or-later
// help.htm against the program it describes: the buttons it names read as the
// program shows them, and what it says about files holds for both ways the
// program runs (beside its bank, or installed).
#include "app/gui/StartUp.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ql::gui {
namespace {

std::string Help() { return test::ReadFile(test::BinPath("help.htm")); }

// The section of help.htm that begins with the heading of that id.
std::string Section(const std::string& help, const std::string& id)
{
    const size_t start = help.find("<h2 id=\"" + id + "\">");
    if (start == std::string::npos)
        return {};
    return help.substr(start, help.find("<h2 ", start + 1) - start);
}

TEST(HelpPage, NamesTheOkButtonAsTheProgramShowsIt)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(dir + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "en_US.UTF-8", 1);
    SetUpApplication(*qApp);
    const std::string ok = QCoreApplication::translate("QPlatformTheme", "OK").toStdString();
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    ASSERT_EQ(ok, "确定");
    const std::string help = Help();
    EXPECT_NE(help.find("点“" + ok + "”"), std::string::npos);
    EXPECT_EQ(help.find("“OK”"), std::string::npos);
}

TEST(HelpPage, FeedbackSaysWhereTheScreenshotsAreEitherWay)
{
    const std::string feedback = Section(Help(), "feedback");
    ASSERT_FALSE(feedback.empty());
    // Beside the program, and in the pictures folder once installed.
    EXPECT_NE(feedback.find("<code>ScreenPic</code>"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("<code>qlQuery</code>"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("安装"), std::string::npos) << feedback;
}

TEST(HelpPage, StatesTheLicence)
{
    const std::string licence = Section(Help(), "licence");
    for (const char* part :
         {"GNU 通用公共许可证", "第 3 版", "不提供任何担保", "https://www.gnu.org/licenses/gpl-3.0.html"})
        EXPECT_NE(licence.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace ql::gui
