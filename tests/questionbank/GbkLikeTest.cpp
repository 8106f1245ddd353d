// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/GbkLike.h"

#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ql::test {
namespace {

// One row of the match table, checked directly against GbkLikeMatch and again through SQL LIKE on
// a stored row.
struct LikeCase {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;
};

// 的 = B5 C4, 你 = C4 E3, 暗 = B0 B5, 乤 = 81 61, 乢 = 81 5F, 丄 = 81 41.
std::vector<LikeCase> LikeCases()
{
    // Cases built with Gbk(...) hold GBK bytes. The raw \x81 cases put trail bytes equal to '_',
    // 'A' and 'a' after a lead byte, so those bytes must never be read as a wildcard or as a
    // letter.
    return {
        // The engine's own like() misses these: a lead byte of 0xC0 or above
        // swallows the following bytes as if they continued one UTF-8 character.
        {"KeywordInsideWord", Gbk("%的%"), Gbk("我的朋友"), true},
        {"KeywordInsideLine", Gbk("%明月%"), Gbk("床前明月光的下一句"), true},
        {"KeywordAbsent", Gbk("%明日%"), Gbk("床前明月光的下一句"), false},
        // 暗你 holds the bytes B5 C4 across its two characters, but no 的.
        {"BytesAcrossCharactersAreNoMatch", Gbk("%的%"), Gbk("暗你"), false},
        {"UnderscoreIsOneDoubleByteCharacter", Gbk("_"), Gbk("的"), true},
        {"TwoUnderscoresAreTwoCharacters", Gbk("__"), Gbk("的"), false},
        {"UnderscoreThenWord", Gbk("_月"), Gbk("明月"), true},
        {"UnderscoreInsideSegment", Gbk("%前_月%"), Gbk("床前明月光"), true},
        {"SegmentStartingWithUnderscore", Gbk("%_明%"), Gbk("明月"), false},
        {"UnderscoreAsTrailByteIsNoWildcard", "\x81\x5F", "\x81\x41", false},
        {"UnderscoreAsTrailByteMatchesItself", "%\x81\x5F%", "x\x81\x5Fy", true},
        {"TrailByteLetterIsNotCaseFolded", "\x81\x61", "\x81\x41", false},
        {"LetterDoesNotMatchATrailByte", "%A%", "\x81\x41", false},
        {"LowerLetterDoesNotMatchATrailByte", "%a%", "\x81\x61", false},
        {"AsciiLettersInEitherCase", "%ab%", "xABy", true},
        {"AsciiLettersUpperPatternLowerText", "AB", "ab", true},
        {"OtherBytesExactly", "%1.5%", "a1,5b", false},
        {"PlainComparisonEqual", Gbk("明月"), Gbk("明月"), true},
        {"PlainComparisonLonger", Gbk("明月"), Gbk("明月光"), false},
        {"Prefix", Gbk("床前%"), Gbk("床前明月光"), true},
        {"PrefixMissing", Gbk("前%"), Gbk("床前明月光"), false},
        {"Suffix", Gbk("%月光"), Gbk("床前明月光"), true},
        {"SuffixMissing", Gbk("%明月"), Gbk("床前明月光"), false},
        {"SuffixWithUnderscore", Gbk("%明_光"), Gbk("床前明月光"), true},
        {"WordsInOrder", "%AB%CD%", "xxABxxCDxx", true},
        {"WordsOutOfOrder", "%CD%AB%", "xxABxxCDxx", false},
        {"RepeatedPrefixNeedsBacktracking", "%aab", "aaab", true},
        {"PercentMatchesEmpty", "%", "", true},
        {"DoublePercent", "%%", "x", true},
        {"EmptyPatternEmptyText", "", "", true},
        {"EmptyPatternNonEmptyText", "", "a", false},
        {"UnderscoreNeedsACharacter", "%_%", "", false},
        {"LoneLeadByteIsOneCharacter", "%\xB5", "\xB5\xC4", false},
        {"LoneLeadByteAtEnd", "%\xB5", "x\xB5", true},
        {"BackslashIsNoEscape", "%5\\%", "a5\\b", true},
        {"QuoteInText", "%\"%", Gbk("他说\"好\""), true},
    };
}

class GbkLikeMatchTest : public ::testing::TestWithParam<LikeCase> { };

TEST_P(GbkLikeMatchTest, MatchesAsGbkCharacters)
{
    const LikeCase& c = GetParam();
    EXPECT_EQ(GbkLikeMatch(c.pattern, c.text), c.matches);
}

// Each case's name becomes the generated test name.
INSTANTIATE_TEST_SUITE_P(Table, GbkLikeMatchTest, ::testing::ValuesIn(LikeCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// 2000 copies of 明日 give 2000 places where 明 starts a match for %明月% that then fails. The last two
// checks use several segments: 明…日…明…日 is present, but no 月 exists anywhere, so %明%日%月% fails.
TEST(GbkLikeMatch, LongTextWithManyNearMissesStaysCorrect)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += Gbk("明日");
    EXPECT_FALSE(GbkLikeMatch(Gbk("%明月%"), text));
    EXPECT_TRUE(GbkLikeMatch(Gbk("%明月%"), text + Gbk("明月")));
    EXPECT_TRUE(GbkLikeMatch(Gbk("%明%日%明%日%"), text));
    EXPECT_FALSE(GbkLikeMatch(Gbk("%明%日%月%"), text));
}

// A plain dynamic-programming matcher over GBK characters, to check the fast
// one against on random byte strings.
bool CharEquals(const std::string& p, const std::string& t)
{
    // Single-byte characters compare through tolower, which in the default C locale folds only A
    // to Z. Double-byte characters must match byte for byte, so a trail byte is never case-folded.
    if (p.size() == 1 && t.size() == 1)
        return std::tolower(static_cast<unsigned char>(p[0])) == std::tolower(static_cast<unsigned char>(t[0]));
    return p == t;
}

// A full table over characters from GbkCharacters rather than over bytes, costing pattern length
// times text length steps.
bool ReferenceLike(const std::string& pattern, const std::string& text)
{
    const auto p = GbkCharacters(pattern), t = GbkCharacters(text);
    // match[i][j]: the first i pattern characters match the first j text characters.
    std::vector<std::vector<char>> match(p.size() + 1, std::vector<char>(t.size() + 1, 0));
    // Only the empty pattern matches empty text; the other cells in row 0 stay 0.
    match[0][0] = 1;
    for (size_t i = 1; i <= p.size(); ++i)
        for (size_t j = 0; j <= t.size(); ++j) {
            // A % either matches nothing (the cell above) or takes one more text character (the
            // cell to the left). For "%" against "x": match[1][0] = match[0][0] = 1, then
            // match[1][1] = match[1][0] = 1. Any other pattern character needs exactly one text
            // character, so with j == 0 the cell stays 0.
            if (p[i - 1] == "%")
                match[i][j] = match[i - 1][j] || (j > 0 && match[i][j - 1]);
            else if (j > 0)
                match[i][j] = match[i - 1][j - 1] && (p[i - 1] == "_" || CharEquals(p[i - 1], t[j - 1]));
        }
    return match[p.size()][t.size()];
}

TEST(GbkLikeMatch, AgreesWithAPlainMatcherOnRandomStrings)
{
    // Bytes that are wildcards, letters, lead bytes and trail bytes in turn.
    const unsigned char alphabet[] = {'%', '_', 'a', 'A', 'b', 0x81, 0x5F, 0x41, 0x61, 0xB5, 0xC4, 0xE3, 0x7F};
    // A fixed seed makes any failure repeatable, and the message prints the failing pattern and
    // text.
    std::mt19937 random(42);
    const auto randomString = [&](size_t maxLength) {
        // Lengths run from 0 to maxLength inclusive, so empty strings are tested too.
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s)
            c = static_cast<char>(alphabet[random() % sizeof alphabet]);
        return s;
    };
    // 200000 pairs, patterns up to 7 bytes and texts up to 12. ASSERT stops at the first
    // disagreement.
    for (int n = 0; n < 200000; ++n) {
        const std::string pattern = randomString(7);
        const std::string text = randomString(12);
        ASSERT_EQ(GbkLikeMatch(pattern, text), ReferenceLike(pattern, text))
            << "pattern " << ::testing::PrintToString(pattern) << " text " << ::testing::PrintToString(text);
    }
}

// The same table through the LIKE operator of a bank's connection.
class GbkLikeSqlTest : public ::testing::Test {
protected:
    // Each test gets a fresh bank file in its own temporary directory. Because dir_ is declared
    // before bank_, bank_ is destroyed first.
    void SetUp() override { bank_ = CreateBank(dir_.File("GameData.mdb")); }

    // Runs a query and returns its first field as text, for example "1" from count(*).
    std::string One(const std::string& sql) { return VarToStr(bank_->Query(sql)->FieldValue(0)); }

    TempDir dir_;
    std::unique_ptr<TMkSqlite> bank_;
};

TEST_F(GbkLikeSqlTest, LikeOperatorOnStoredRowsMatchesTheTable)
{
    for (const LikeCase& c : LikeCases()) {
        SCOPED_TRACE(c.name);
        // Emptying the table means the count sees only this case's row, so it can only be 0 or 1.
        bank_->ExecSQL("delete from GameQ");
        AddRawRow(*bank_, c.text, "'00'");
        EXPECT_EQ(One("select count(*) from GameQ where Q like " + SqlStringLiteral(c.pattern)), c.matches ? "1" : "0");
    }
}

TEST_F(GbkLikeSqlTest, NullArgumentGivesNull)
{
    // A NULL on either side of LIKE, or passed to the function form like(pattern, text), must give
    // NULL rather than 0.
    EXPECT_TRUE(VarIsNull(bank_->Query("select null like 'a'")->FieldValue(0)));
    EXPECT_TRUE(VarIsNull(bank_->Query("select 'a' like null")->FieldValue(0)));
    EXPECT_TRUE(VarIsNull(bank_->Query("select like(null, 'a')")->FieldValue(0)));
}

// The number 12345 is matched as its text "12345".
TEST_F(GbkLikeSqlTest, NumbersAreMatchedAsTheirText) { EXPECT_EQ(One("select 12345 like '%234%'"), "1"); }

TEST_F(GbkLikeSqlTest, EscapeFormIsLeftToTheEngine)
{
    // With escape '!', the "!%" means a literal percent sign, so '50%' matches and '500' does not.
    EXPECT_EQ(One("select '50%' like '%0!%' escape '!'"), "1");
    EXPECT_EQ(One("select '500' like '%0!%' escape '!'"), "0");
}

}  // namespace
}  // namespace ql::test
