// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/texts/UpgradeTexts.h"

#include "tests/upgrade/LocaleEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace ql::upgrade {
namespace {

using L = TauVevuVavividuLanguage;

// LocaleEnv is given LC_ALL, LC_MESSAGES and LANG, and here only LANG is set. The region part
// picks between the two Chinese tables and the two Portuguese tables, while the codeset and
// "@modifier" parts are ignored. A language without a table, as well as "C", "POSIX" and an empty
// value, all fall back to English.
TEST(UpgradeLanguage, LocaleNamesMapToTheTableLanguages)
{
    const struct {
        const char* locale;
        L language;
        int base;
    } cases[] = {
        {"zh_CN.UTF-8", L::wlChineseSimplified, 42100},
        {"zh_CN.GBK", L::wlChineseSimplified, 42100},
        {"zh_SG.UTF-8", L::wlChineseSimplified, 42100},
        {"zh_TW.UTF-8", L::wlChineseTraditional, 42050},
        {"zh_HK.UTF-8", L::wlChineseTraditional, 42050},
        {"pt_BR.UTF-8", L::wlPortugueseBrazilian, 41300},
        {"pt_PT.UTF-8", L::wlPortuguese, 41250},
        {"en_US.UTF-8", L::wlEnglish, 41000},
        {"de_DE.UTF-8@euro", L::wlGerman, 41100},
        {"ru_RU.UTF-8", L::wlRussian, 41050},
        {"nb_NO.UTF-8", L::wlNorwegian, 42350},
        {"sk_SK", L::wlSlovak, 42400},
        {"af_ZA", L::wlAfrikaans, 42000},
        {"eu_ES", L::wlBasque, 41950},
        {"ja_JP.UTF-8", L::wlEnglish, 41000},
        {"C", L::wlEnglish, 41000},
        {"POSIX", L::wlEnglish, 41000},
        {"", L::wlEnglish, 41000},
    };
    for (const auto& c : cases) {
        LocaleEnv env(nullptr, nullptr, c.locale);
        EXPECT_EQ(DetectLanguage(), c.language) << c.locale;
        EXPECT_EQ(CurrentLanguage(), c.language) << c.locale;
        // BaseIdentifier follows the detected language, and each table has its own base.
        EXPECT_EQ(BaseIdentifier(), c.base) << c.locale;
    }
}

TEST(UpgradeLanguage, WindowsLanguageNumbersPickTheBlock)
{
    const struct {
        uint16_t id;
        L language;
    } cases[] = {
        {0x0804, L::wlChineseSimplified},
        {0x0404, L::wlChineseTraditional},
        {0x0C04, L::wlChineseTraditional},
        {0x0416, L::wlPortugueseBrazilian},
        {0x0816, L::wlPortuguese},
        {0x0411, L::wlEnglish},
        {0x0409, L::wlEnglish},
        {0x041B, L::wlSlovak},
        {0x0814, L::wlNorwegian},
        {0x043E, L::wlMalay},
    };
    // The expected language is checked for each of these numbers. Some of them have no table of
    // their own and map to English.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFromId(c.id), c.language) << std::hex << c.id;
}

TEST(UpgradeLanguage, LcAllWinsOverLcMessagesOverLang)
{
    {
        LocaleEnv env("de_DE.UTF-8", "fr_FR.UTF-8", "zh_CN.UTF-8");
        EXPECT_EQ(DetectLanguage(), L::wlGerman);
    }
    {
        // An empty LC_ALL counts as unset, so LC_MESSAGES decides the language.
        LocaleEnv env("", "fr_FR.UTF-8", "zh_CN.UTF-8");
        EXPECT_EQ(DetectLanguage(), L::wlFrench);
    }
    {
        LocaleEnv env(nullptr, nullptr, "zh_CN.UTF-8");
        EXPECT_EQ(DetectLanguage(), L::wlChineseSimplified);
        EXPECT_EQ(Text(24), "没有发现新的版本，您目前已经是最新版本。");
        SetCurrentLanguage(L::wlEnglish);
        EXPECT_EQ(Text(0), "Application update wizard");
        // wlAuto reads the environment again instead of keeping the forced English.
        SetCurrentLanguage(L::wlAuto);  // detects again
        EXPECT_EQ(CurrentLanguage(), L::wlChineseSimplified);
    }
}

// The printf conversions of a text, in order ("%%" is not one).
std::vector<std::string> Placeholders(const std::string& text)
{
    std::vector<std::string> out;
    // A conversion is collected as the '%' sign, any flag, width or precision characters, and the
    // next character. For example, "%5.1f" gives "%5.1f". A '%' at the very end of the text gives
    // nothing.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ #0123456789.").find(text[j]) != std::string_view::npos)
            ++j;
        if (j < text.size())
            out.push_back(text.substr(i, j - i + 1));
        // Jumping to j, with ++i after it, resumes scanning just past the conversion character.
        i = j;
    }
    return out;
}

TEST(UpgradeTexts, EveryLanguageHasEveryEntryWithTheSamePlaceholders)
{
    // Each language from 1 to kLanguageCount must have all kTextCount entries, none of them empty.
    // Each entry must also carry the same conversions in the same order as English, so FormatText
    // receives matching arguments in every language.
    for (int n = 1; n <= kLanguageCount; ++n) {
        const L language = L(n);
        for (int i = 0; i < kTextCount; ++i) {
            const char* text = LanguageText(language, i);
            ASSERT_NE(text, nullptr) << "language " << n << " entry " << i;
            EXPECT_STRNE(text, "") << "language " << n << " entry " << i;
            EXPECT_EQ(Placeholders(text), Placeholders(LanguageText(L::wlEnglish, i)))
                << "language " << n << " entry " << i << ": " << text;
        }
        // The buttons keep an accelerator key.
        for (int i = 14; i <= 19; ++i)
            EXPECT_NE(std::string(LanguageText(language, i)).find('&'), std::string::npos) << n << " " << i;
        // English is compared against itself, so the check that the listed sentences differ from
        // English applies only to the other languages.
        if (language == L::wlEnglish)
            continue;
        // Sentences are translated, not copied from the English block.
        for (int i : {0, 1, 2, 10, 23, 24, 25, 26, 27, 28, 29, 30})
            EXPECT_STRNE(LanguageText(language, i), LanguageText(L::wlEnglish, i))
                << "language " << n << " entry " << i;
    }
    // wlAuto has no table, and kAllTextCount is past the last entry, so both lookups give nullptr.
    EXPECT_EQ(LanguageText(L::wlAuto, 0), nullptr);
    EXPECT_EQ(LanguageText(L::wlEnglish, kAllTextCount), nullptr);
}

TEST(UpgradeTexts, AddedEntriesAreChineseBesideEnglishAndEnglishElsewhere)
{
    // Entries from kTextCount on exist only in English and the two Chinese tables. The Chinese
    // texts differ from English and from each other. Other languages, with German as the sample,
    // return the English text.
    for (int i = kTextCount; i < kAllTextCount; ++i) {
        const std::string english = LanguageText(L::wlEnglish, i);
        EXPECT_FALSE(english.empty());
        for (const L chinese : {L::wlChineseSimplified, L::wlChineseTraditional}) {
            EXPECT_STRNE(LanguageText(chinese, i), english.c_str()) << i;
            EXPECT_EQ(Placeholders(LanguageText(chinese, i)), Placeholders(english.c_str())) << i;
        }
        EXPECT_STRNE(LanguageText(L::wlChineseSimplified, i), LanguageText(L::wlChineseTraditional, i)) << i;
        EXPECT_EQ(LanguageText(L::wlGerman, i), english) << i;
    }
}

TEST(UpgradeTexts, FormatTextFillsThePlaceholders)
{
    LocaleEnv env(nullptr, nullptr, "en_US.UTF-8");
    // Entry 8 takes three integers, hours, minutes and seconds, giving 1:02:03. Entry 6 takes a
    // size already divided into Kb.
    EXPECT_EQ(FormatText(8, 1, 2, 3), "Estimated time left: 1:02:03");
    EXPECT_EQ(FormatText(6, 1536 / 1024.0), "File size: 1.5 Kb");
    EXPECT_EQ(FormatText(9, 2, 5), "Downloading 2 of 5");
    EXPECT_EQ(FormatText(26, std::string("http://example.org")),
              "Host http://example.org unreachable.\n\nPlease check your Internet connection and\n"
              "try to upgrade this software again later.");
    SetCurrentLanguage(L::wlChineseSimplified);
    EXPECT_EQ(FormatText(23, "T", "\nN\n"), "T已经有新版本推出，\n\nN\n\n您要升级到新版本吗？");
    // The argument is inserted as it stands, so the '%' inside "a%b.dll" is not read as a
    // conversion.
    EXPECT_EQ(FormatText(28, "a%b.dll"), "文档a%b.dll找不到或者发生错误，\n\n您要忽略这个文档并且继续升级操作吗？");
}

}  // namespace
}  // namespace ql::upgrade
