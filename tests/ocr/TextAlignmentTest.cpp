// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextAlignment.h"

#include "tests/ocr/ReadingText.h"
#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

namespace ql::ocr {
namespace {

// Converts the UTF-8 literal to GBK before making match characters, so patterns and texts are
// compared in the same encoding as the bank's text.
std::vector<MatchChar> Chars(const char* utf8) { return MatchCharsOf(test::Gbk(utf8)); }

// BestStretch matches the whole pattern against one stretch [begin, end) of the text, counted in
// characters, and what lies before and after that stretch costs nothing. For example, "明月光" in
// "床前明月光的下一句" gives distance 0 with begin 2 and end 5. An empty text costs the whole pattern (2
// for 明月), and an empty pattern matches an empty stretch at 2, 2.
TEST(TextAlignment, TheBankTextIsFoundInsideTheTextReadAndWhatSurroundsItIsFree)
{
    const struct {
        const char* pattern;
        const char* text;
        double distance;
        // end is exclusive: in the second case 21 - 12 = 9, the pattern's length, because the
        // leading 科举乡试第7题剩余12秒 is free.
        size_t begin, end;
    } cases[] = {
        {"明月光", "床前明月光的下一句", 0, 2, 5},
        {"床前明月光的下一句", "科举乡试第7题剩余12秒床前明月光的下一句", 0, 12, 21},
        {"床前明月光的下一句", "第7题床前朋月光的下一旬A", 2, 3, 12},    // two misread
        {"床前明月光的下一句", "床前明光的下一句", 1, 0, 8},             // one missing
        {"床前明月光", "床前明X月光", 1, 0, 6},                          // one extra
        {"雨声只在小池东的下一句", "科举只在小池东的下一句", 2, 0, 11},  // two changed, not two missing
        {"只在小池东的下一句", "科举只在小池东的下一句", 0, 2, 11},
        {"明月", "", 2, 0, 0},
        {"", "明月", 0, 2, 2},
    };
    for (const auto& c : cases) {
        const Stretch s = BestStretch(Chars(c.pattern), Chars(c.text));
        EXPECT_EQ(s.distance, c.distance) << c.pattern << " in " << c.text;
        EXPECT_EQ(s.begin, c.begin) << c.pattern << " in " << c.text;
        EXPECT_EQ(s.end, c.end) << c.pattern << " in " << c.text;
    }
}

// A read character carries alternatives. A pattern character equal to the one read costs 0, one
// among its alternatives costs AlternativeCost, and any other costs 1. So 话[谣] against 谣 costs
// AlternativeCost, and 罕 against 壑 costs a full 1.
TEST(TextAlignment, ACharacterAmongTheAlternativesOfTheOneReadCostsPart)
{
    const struct {
        const char* pattern;
        const char* read;  // [..]: the alternatives of the character before
        double distance;
        size_t begin, end;
    } cases[] = {
        {"床前明月光", "床前朋[明]月光", AlternativeCost, 0, 5},
        {"床前明月光", "床前朋[盟萌]月光", 1, 0, 5},  // not among them
        {"床前明月光", "床前明[朋]月光", 0, 0, 5},    // the one read
        {"床前明月光的下一句", "第7题床前朋[明]月元[光]的下一名[句]", 3 * AlternativeCost, 3, 12},
        {"长谣傲云壑", "长话[谣]傲云罕", AlternativeCost + 1, 0, 5},
    };
    for (const auto& c : cases) {
        // ReadChars turns the bracket notation into read characters, each holding its
        // alternatives.
        const std::vector<ReadChar> read = test::ReadChars(c.read);
        const Stretch s = BestStretch(Chars(c.pattern), read);
        // The costs can be fractional multiples of AlternativeCost, so this compares doubles
        // rather than integers.
        EXPECT_DOUBLE_EQ(s.distance, c.distance) << c.pattern << " in " << c.read;
        EXPECT_EQ(s.begin, c.begin) << c.pattern << " in " << c.read;
        EXPECT_EQ(s.end, c.end) << c.pattern << " in " << c.read;
    }
}

// ContainedSimilarity is one less the best stretch's distance over the pattern's length. For
// 雨声只在小池东的下一句 (11 characters) at distance 2 that gives 9/11, and for 李白 against 李贺 it gives 1 -
// 1/2. EditSimilarity compares whole sequences: one deletion from four elements gives 0.75, and
// two empty sequences are equal, giving 1.
TEST(TextAlignment, SimilarityIsNormalisedByThePatternsLength)
{
    EXPECT_DOUBLE_EQ(ContainedSimilarity(Chars("只在小池东的下一句"), Chars("【科举】只在小池东的下一句")), 1.0);
    EXPECT_NEAR(ContainedSimilarity(Chars("雨声只在小池东的下一句"), Chars("【科举】只在小池东的下一句")), 9.0 / 11,
                1e-9);
    EXPECT_DOUBLE_EQ(ContainedSimilarity(Chars("李白"), Chars("A、李贺")), 0.5);
    EXPECT_DOUBLE_EQ(ContainedSimilarity({}, Chars("李白")), 0.0);  // an empty pattern tells nothing
    EXPECT_DOUBLE_EQ(EditSimilarity({1, 2, 3, 4}, {1, 2, 4}), 0.75);
    EXPECT_DOUBLE_EQ(EditSimilarity({}, {}), 1.0);
}

}  // namespace
}  // namespace ql::ocr
