// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/QuestionMatcher.h"

#include "ocr/GramRanking.h"

#include "tests/ocr/ReadingText.h"
#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::ocr {
namespace {

using test::Gbk;
using test::ReadChars;

class Texts final : public QuestionTexts {
public:
    explicit Texts(std::vector<std::string> utf8)
    {
        for (const auto& q : utf8)
            questions_.push_back(Gbk(q));
    }
    size_t Count() const override { return questions_.size(); }
    std::string_view Question(size_t i) const override { return questions_[i]; }
    std::int64_t RowId(size_t i) const override { return static_cast<std::int64_t>(i) + 1; }

private:
    std::vector<std::string> questions_;
};

const Texts Poems({
    "床前明月光的下一句",
    "明月几时有的下一句",
    "举头望明月的下一句",
    "春眠不觉晓的下一句",
    "《静夜思》的作者是",
    "白日依山尽的下一句",
    "Python之父是谁",
});

std::vector<size_t> Indexes(const std::vector<QuestionMatch>& matches)
{
    std::vector<size_t> out;
    for (const auto& m : matches)
        out.push_back(m.index);
    return out;
}

TEST(QuestionMatcher, FindsTheQuestionDespiteMisreadAndMissingCharacters)
{
    const QuestionMatcher matcher(Poems);
    const struct {
        const char* read;
        size_t expected;
    } cases[] = {
        {"床前明月光的下一句", 0},   {"床前朋月光的下一旬", 0},  // two characters misread
        {"床前明光的下一句？", 0},                               // one missing, punctuation added
        {"举头望明月的下一句", 2},                               // shares 明月 and the suffix with others
        {"举头望明日的下一", 2},     {"《静夜思》的作者是", 4},
        {"静夜思的作者是", 4},       {"python之父是谁", 6},  // ASCII case ignored
        {"Ｐｙｔｈｏｎ之父是谁", 6},                         // full-width letters folded
    };
    for (const auto& c : cases) {
        const auto matches = matcher.Match(Gbk(c.read), 5);
        ASSERT_FALSE(matches.empty()) << c.read;
        EXPECT_EQ(matches[0].index, c.expected) << c.read;
        for (size_t k = 1; k < matches.size(); ++k)
            EXPECT_GE(matches[k - 1].score, matches[k].score) << c.read;
    }
}

TEST(QuestionMatcher, ExactTextScoresOneAndOffersNoPoorMatches)
{
    const auto matches = QuestionMatcher(Poems).Match(Gbk("春眠不觉晓的下一句"), 5);
    ASSERT_EQ(Indexes(matches), std::vector<size_t>{3});  // the others share only 的下一句
    EXPECT_DOUBLE_EQ(matches[0].score, 1.0);
}

TEST(QuestionMatcher, TextOfNoQuestionOrNoCharactersMatchesNothing)
{
    const QuestionMatcher matcher(Poems);
    for (const char* read : {"海上生明月的下一句是什么呢", "天气预报", "", "，。！？ ...", "的"})
        EXPECT_TRUE(matcher.Match(Gbk(read), 5).empty()) << read;
    EXPECT_TRUE(QuestionMatcher(Texts({})).Match(Gbk("床前明月光"), 5).empty());
}

TEST(QuestionMatcher, RareCharactersOutweighCommonOnesBeforeTheRerank)
{
    // More questions than are reranked share the common suffix; the one
    // sharing the rare characters must still be among the candidates.
    std::vector<std::string> many;
    for (size_t k = 0; k < RerankCount * 3; ++k)
        many.push_back("第" + std::to_string(k) + "个问题的下一句是什么");
    many.push_back("鹅鹅鹅曲项向天歌的下一句是什么");
    const Texts texts(many);
    const auto matches = QuestionMatcher(texts).Match(Gbk("鹅鹅曲项向夭歌的下一句是什么"), 1);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].index, many.size() - 1);
}

TEST(QuestionMatcher, TheQuestionIsFoundInsideTextAroundIt)
{
    const QuestionMatcher matcher(Poems);
    const struct {
        const char* read;
        size_t expected;
        double score;
    } cases[] = {
        {"科举乡试第7题剩余12秒床前明月光的下一句", 0, 1.0},
        {"第3题床前朋月光的下一旬A", 0, 7.0 / 9},
        {"【科举】春眠不觉晓的下一句？选哪个", 3, 1.0},
        {"题目白日依山尽的下一句答题剩余5秒", 5, 1.0},
    };
    for (const auto& c : cases) {
        const auto matches = matcher.Match(Gbk(c.read), 5);
        ASSERT_FALSE(matches.empty()) << c.read;
        EXPECT_EQ(matches[0].index, c.expected) << c.read;
        EXPECT_NEAR(matches[0].score, c.score, 1e-9) << c.read;
    }
}

TEST(QuestionMatcher, AQuestionWhollyInTheTextBeatsALongerOneSharingPartOfIt)
{
    // The longer one comes first in the bank and was as close by the edit distance of whole texts.
    const Texts rain({"雨声只在小池东的下一句", "只在小池东的下一句"});
    const auto matches = QuestionMatcher(rain).Match(Gbk("【科举】只在小池东的下一句"), 5);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0].index, 1u);
    EXPECT_DOUBLE_EQ(matches[0].score, 1.0);

    // Of two found whole, the one covering more of the text read.
    const Texts nested({"望明月的下一句", "举头望明月的下一句"});
    EXPECT_EQ(Indexes(QuestionMatcher(nested).Match(Gbk("举头望明月的下一句"), 5)), (std::vector<size_t>{1, 0}));
}

TEST(GramRanking, QuestionsSharingTheSameCharactersAreKeptInTheBanksOrderUpToTheCount)
{
    // Many copies share exactly the same grams with the text read; only the
    // first few are remembered, and the rarer ones still come first.
    std::vector<std::string> many(RerankCount * 3, "春眠不觉晓的下一句");
    many.push_back("处处闻啼鸟的下一句");
    many.push_back("春眠不觉晓处处闻啼鸟");
    const Texts texts(many);
    const auto candidates = RankByGrams(ReadCharsOf(Gbk("春眠不觉晓处处闻啼鸟的下一句")), texts, 5);
    std::vector<size_t> indexes;
    for (const auto& c : candidates)
        indexes.push_back(c.index);
    EXPECT_EQ(indexes, (std::vector<size_t>{many.size() - 1, many.size() - 2, 0, 1, 2}));
    for (size_t k = 1; k < candidates.size(); ++k)
        EXPECT_GE(candidates[k - 1].weight, candidates[k].weight);
    EXPECT_TRUE(RankByGrams(ReadCharsOf(Gbk("天气")), texts, 5).empty());
}

TEST(QuestionMatcher, AQuestionReadBadlyIsOfferedWhenItStandsOutAndOfTwoTheOneExplainingMoreComesFirst)
{
    // Three of nine characters misread: below MinMatchScore, but far ahead of the rest.
    const auto badly = QuestionMatcher(Poems).Match(Gbk("床前朋月元的下一旬"), 5);
    ASSERT_EQ(Indexes(badly), std::vector<size_t>{0});
    EXPECT_LT(badly[0].score, MinMatchScore);
    // A shorter question fits a part of the text read better; the longer
    // one, read with one more error, explains all of it.
    const Texts wine({"倾白酒的下一句", "殷勤倾白酒的下一句"});
    EXPECT_EQ(Indexes(QuestionMatcher(wine).Match(Gbk("段勤颁白酒的下一句"), 5)), (std::vector<size_t>{1, 0}));
}

TEST(QuestionMatcher, TheAlternativesOfACharacterReadTellTwoQuestionsApart)
{
    // Read with three of nine characters wrong, it is as near to both by
    // the characters read; the alternatives hold the right ones.
    const Texts cloud({"长话水云情的下一句", "长谣傲云壑的下一句"});
    const QuestionMatcher matcher(cloud);
    const auto plain = matcher.Match(ReadChars("长话傲云罕的下一名"), 5, 0.0);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_DOUBLE_EQ(plain[0].score, plain[1].score);
    const struct {
        const char* read;
        size_t expected;
        double score;
    } cases[] = {
        {"长话[谣]傲云罕[壑]的下一名[句]", 1, 1 - 3 * AlternativeCost / 9},
        {"长话[谣]傲云罕的下一名", 1, 1 - (AlternativeCost + 2) / 9},
        {"长话傲[水]云罕[情]的下一名", 0, 1 - (2 * AlternativeCost + 1) / 9},
    };
    for (const auto& c : cases) {
        const auto matches = matcher.Match(ReadChars(c.read), 5, 0.0);
        ASSERT_EQ(matches.size(), 2u) << c.read;
        EXPECT_EQ(matches[0].index, c.expected) << c.read;
        EXPECT_DOUBLE_EQ(matches[0].score, c.score) << c.read;
        EXPECT_GT(matches[0].score, matches[1].score) << c.read;
    }
    // The character read outweighs its alternative.
    const Texts dawn({"春眠不觉晚", "春眠不觉晓"});
    EXPECT_EQ(Indexes(QuestionMatcher(dawn).Match(ReadChars("春眠不觉晓[晚]"), 5)), (std::vector<size_t>{1, 0}));
}

TEST(GramRanking, AQuestionSharingOnlyAlternativesComesAfterOneSharingWhatWasRead)
{
    // Before the alignment: more questions than are reranked share the
    // common characters; the one sharing rare characters only as
    // alternatives is still a candidate, after the one sharing them as
    // read and before one sharing neither.
    std::vector<std::string> many;
    for (size_t k = 0; k < RerankCount * 3; ++k)
        many.push_back("第" + std::to_string(k) + "个问题的下一句");
    many.push_back("白鹭洲头的下一句");
    many.push_back("鸬鹚洲头的下一句");
    many.push_back("鹦鹉洲头的下一句");
    const Texts texts(many);
    const auto candidates = RankByGrams(ReadChars("鹦[鸬]鹉[鹚]洲头的下一句"), texts, 3);
    std::vector<size_t> indexes;
    for (const auto& c : candidates)
        indexes.push_back(c.index);
    EXPECT_EQ(indexes, (std::vector<size_t>{many.size() - 1, many.size() - 2, many.size() - 3}));
    EXPECT_GT(candidates[0].weight, candidates[1].weight);
    EXPECT_GT(candidates[1].weight, candidates[2].weight);
}

TEST(QuestionMatcher, EqualScoresKeepTheBanksOrder)
{
    const Texts twins({"甲乙丙丁戊", "甲乙丙丁戊", "甲乙丙丁己"});
    EXPECT_EQ(Indexes(QuestionMatcher(twins).Match(Gbk("甲乙丙丁戊"), 5)), (std::vector<size_t>{0, 1, 2}));
}

TEST(QuestionMatcher, MatchCharsKeepCharactersLettersAndDigitsOnly)
{
    EXPECT_EQ(MatchCharsOf(Gbk("a1，Ｂ２ 中")), (std::vector<MatchChar>{'A', '1', 'B', '2', 0xD6D0}));
    EXPECT_EQ(MatchCharsOf("\xD6"), std::vector<MatchChar>{});  // a lone lead byte
}

TEST(QuestionMatcher, ReadCharsKeepTheAlternativesThatCanBeCompared)
{
    const MatchChar ming = MatchCharsOf(Gbk("明"))[0];
    const MatchChar peng = MatchCharsOf(Gbk("朋"))[0];
    const MatchChar meng = MatchCharsOf(Gbk("萌"))[0];
    // Punctuation read or offered is left out, as is the character read
    // offered again and one offered twice; letters are folded.
    const std::vector<ReadChar> read = ReadChars("床，[明]朋[，明朋明萌]a[Ｂ]");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].others, (std::array<MatchChar, MaxAlternatives>{}));
    EXPECT_EQ(read[1].read, peng);
    EXPECT_EQ(read[1].others, (std::array<MatchChar, MaxAlternatives>{ming, meng, 0}));
    EXPECT_EQ(read[2].read, 'A');
    EXPECT_EQ(read[2].others, (std::array<MatchChar, MaxAlternatives>{'B', 0, 0}));
    // Characters of the part with no place in the reading have none.
    const Reading reading = test::ReadingOf("朋[明]月");
    EXPECT_EQ(ReadCharsOf(reading.text, {}, reading.alternatives)[0].others,
              (std::array<MatchChar, MaxAlternatives>{}));
}

}  // namespace
}  // namespace ql::ocr
