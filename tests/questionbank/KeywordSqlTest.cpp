// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/KeywordSql.h"

#include "questionbank/SearchTexts.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ql::test {
namespace {

// One row of the table: a keyword as typed and what PrepareKeyword must make of it.
struct KeywordCase {
    const char* name;
    std::string keyword;
    std::string prepared;
};

std::vector<KeywordCase> KeywordCases()
{
    // The cases check trimming of blanks and control characters at both ends, upper-casing of
    // ASCII letters, one % per blank with no collapsing, and " for each '. For example, "a  b"
    // becomes "A%%B". GBK text passes unchanged.
    return {
        {"UpperCasedAndTrimmed", "  ab  ", "AB"},
        {"BlankToPercentQuoteToDoubleQuote", "x y'z", "X%Y\"Z"},
        {"ControlCharactersTrimmedAtTheEnds",
         "\t\x01"
         "ab\r\n",
         "AB"},
        {"InnerTabKept", "a\tb", "A\tB"},
        {"EveryBlankBecomesAPercent", "a  b", "A%%B"},
        {"UserWildcardsStay", "50%_off", "50%_OFF"},
        {"ChineseUnchanged", Gbk("床前明月光"), Gbk("床前明月光")},
        {"ChineseWithBlanks", Gbk(" 床前 明月 "), Gbk("床前%明月")},
        // 乤 is 81 61: its trail byte is no letter and stays as it is.
        {"TrailByteNotUpperCased", Gbk("乤a"),
         "\x81\x61"
         "A"},
        {"TrailByteAfterAsciiNotUpperCased", Gbk("b乤"), "B\x81\x61"},
        {"OnlyBlanks", "   ", ""},
        {"HighBytesAreNotTrimmed", "\xA1\xA1", "\xA1\xA1"},
    };
}

// Parameterized over KeywordCases, one test per row.
class PrepareKeywordTest : public ::testing::TestWithParam<KeywordCase> { };

TEST_P(PrepareKeywordTest, PreparesInTheDocumentedOrder)
{
    EXPECT_EQ(PrepareKeyword(GetParam().keyword), GetParam().prepared);
}

// The name generator uses each case's name field, so a failure reports which row broke.
INSTANTIATE_TEST_SUITE_P(Table, PrepareKeywordTest, ::testing::ValuesIn(KeywordCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BuildSearchSql, FillsTheTemplateWithColumnAndKeyword)
{
    // "  ab  " is prepared to "AB" and wrapped as '%AB%'. The column comes from the mode, and the
    // order and limit stay the same for every mode.
    EXPECT_EQ(BuildSearchSql(0, PrepareKeyword("  ab  ")),
              "select Q,A from GameQ where Q like '%AB%' order by Q limit 0,24");
    EXPECT_EQ(BuildSearchSql(1, PrepareKeyword("x y'z")),
              "select Q,A from GameQ where spell like '%X%Y\"Z%' order by Q limit 0,24");
    EXPECT_EQ(BuildSearchSql(1, PrepareKeyword("ab cd")),
              "select Q,A from GameQ where spell like '%AB%CD%' order by Q limit 0,24");
    EXPECT_EQ(BuildSearchSql(2, PrepareKeyword("ab")),
              "select Q,A from GameQ where Q like '%AB%' order by Q limit 0,24");
    // A "%s" typed by the user is not filled again.
    EXPECT_EQ(BuildSearchSql(0, "%s"), "select Q,A from GameQ where Q like '%%s%' order by Q limit 0,24");
}

// Modes 0 and 2 both search Q; only mode 1 searches spell.
TEST(SearchColumn, SpellOnlyForPinyinInitials)
{
    EXPECT_EQ(SearchColumn(0), "Q");
    EXPECT_EQ(SearchColumn(1), "spell");
    EXPECT_EQ(SearchColumn(2), "Q");
}

// One milliseconds input and its expected seconds text.
struct SecondsCase {
    uint32_t ms;
    const char* text;
};

TEST(SecondsText, ShortestFormWithoutTrailingZeros)
{
    // 1500 gives "1.5" and 2000 gives "2": trailing zeros go, and with them the separator.
    // 4294967295, the largest uint32_t, still shows every digit.
    const SecondsCase cases[] = {
        {16, "0.016"}, {1500, "1.5"}, {2000, "2"},         {0, "0"},
        {1, "0.001"},  {10, "0.01"},  {123456, "123.456"}, {4294967295u, "4294967.295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsText(c.ms, "."), c.text) << c.ms;
    // The separator is a parameter, so a comma locale gives "1,5".
    EXPECT_EQ(SecondsText(1500, ","), "1,5");
    EXPECT_EQ(SecondsText(2000, ","), "2");
}

TEST(SecondsText, DecimalSeparatorOfTheCLocaleIsADot)
{
    // The old value is saved so the test can hand the environment back unchanged.
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(UserDecimalSeparator(), ".");
    // Restores LC_ALL if it was set before, or removes it, so later tests see the original
    // environment.
    if (old)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST(SearchStatusText, FoundAndMissTexts)
{
    // The count and the time go into one line.
    EXPECT_EQ(SearchStatusText(3, 16, "."), "找到3条记录 耗时0.016秒");
    EXPECT_EQ(SearchStatusText(24, 1500, "."), "找到24条记录 耗时1.5秒");
    EXPECT_EQ(SearchStatusText(0, 2000, "."), "未找到相关记录! 耗时2秒");
}

TEST(QueryErrorText, PrefixImmediatelyFollowedByTheMessage)
{
    // The message follows the prefix with no separator between them.
    EXPECT_EQ(QueryErrorText("1:no such table: GameQ"), "查询发生错误1:no such table: GameQ");
    // GBK from the bank inside a message is shown as text.
    EXPECT_EQ(QueryErrorText("'$" + Gbk("的") + "' is not a valid integer value"),
              "查询发生错误'$的' is not a valid integer value");
}

TEST(SearchModeText, OneTextPerModeNoneForOthers)
{
    EXPECT_EQ(SearchModeText(0), "按汉字搜索");
    EXPECT_EQ(SearchModeText(1), "按拼音首字母搜索");
    EXPECT_EQ(SearchModeText(2), "按拼音全拼搜索");
    // Any mode outside 0 to 2 has no text.
    EXPECT_FALSE(SearchModeText(3).has_value());
}

}  // namespace
}  // namespace ql::test
