// SPDX-License-Identifier: GPL-3.0-or-later
// What the program sets up around its window: Qt's own translations.
#include "app/gui/StartUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ql::gui {
namespace {

// Taiwan, Hong Kong and Macau locales get the traditional texts. Any other locale, non-Chinese,
// "C" and empty included, falls back to simplified.
TEST(StartUp, StandardTextsAreTraditionalWhereTheLocaleWritesItElseSimplified)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW.UTF-8", "zh_TW"}, {"zh_HK.UTF-8", "zh_TW"}, {"zh_MO", "zh_TW"},
        {"zh_CN.UTF-8", "zh_CN"}, {"zh_SG", "zh_CN"},       {"zh", "zh_CN"},
        {"en_US.UTF-8", "zh_CN"}, {"C", "zh_CN"},           {"", "zh_CN"},
    };
    // The locale is streamed so a failure names the case that broke.
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(StandardTextsLocale(locale), QString::fromLatin1(expected)) << locale;
}

// For each locale, LC_ALL and LC_MESSAGES are unset so that LANG alone decides. The test skips
// when either of Qt's Chinese translation files is missing.
TEST(StartUp, BoxButtonsSpeakChineseAfterSetUp)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(dir + "/qtbase_zh_TW.qm") || !QFileInfo::exists(dir + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    const std::pair<const char*, const char*> cases[] = {{"zh_TW.UTF-8", "確定"}, {"en_US.UTF-8", "确定"}};
    for (const auto& [locale, ok] : cases) {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", locale, 1);
        SetUpApplication(*qApp);
        // "QPlatformTheme"/"OK" is the context and text of Qt's standard OK button, so this is
        // what message boxes will show.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8(ok)) << locale;
        // Back to the untranslated texts for the next case.
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        // Confirms the translators are gone, so the next locale starts from untranslated texts.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }
}

}  // namespace
}  // namespace ql::gui
