// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/tools/PoemQuestions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ql::test {
namespace {

using QA = std::vector<std::pair<std::string, std::string>>;

// Of reduces the generated questions to question and answer pairs, in the order Questions returns
// them, so a whole list can be compared at once.
QA Of(const data::PoemQuestions& poems)
{
    QA out;
    for (const auto& q : poems.Questions())
        out.emplace_back(q.question, q.answer);
    return out;
}

TEST(PoemQuestions, NextLineAndAuthorQuestionsFromBothFileStyles)
{
    data::PoemQuestions poems;
    // Poems are separated by % lines and may carry terminal colour codes. The title line may have
    // a 题目 prefix, a count after it, and a dynasty and years after the author. Stanza headings and
    // blank lines sit between the verses.
    poems.AddFortunes("\x1b[32m《夜思》\x1b[m\n"
                      "\x1b[33m作者：李白\x1b[m\n"
                      "床前明月光，疑是地上霜。\n"
                      "举头望明月，低头思故乡。\n"
                      "%\n"
                      "\x1b[32m题目:《感遇・其一》二首\x1b[m\n"
                      "\x1b[33m作者:宋徽宗〔赵佶〕（１０８２－１１３５）\x1b[m\n"
                      "\n"
                      "            其一\n"
                      "\n"
                      "甲乙丙，丁戊己。\n"
                      "\n"
                      "            其二\n"
                      "\n"
                      "“庚辛壬”，癸子丑？\n");
    // Each half-line asks for the half that follows it, including across a line break within the
    // same poem, but never from one stanza to the next. Quotation marks and the question mark are
    // removed. The author question comes after the poem's line questions. The count after the
    // title and the text after the author name are dropped, and the title's middle dot comes out
    // as a different dot character.
    EXPECT_EQ(Of(poems), (QA{{"床前明月光的下一句", "疑是地上霜"},
                             {"疑是地上霜的下一句", "举头望明月"},
                             {"举头望明月的下一句", "低头思故乡"},
                             {"《夜思》的作者是", "李白"},
                             {"甲乙丙的下一句", "丁戊己"},
                             {"庚辛壬的下一句", "癸子丑"},
                             {"《感遇·其一》的作者是", "宋徽宗"}}));
}

TEST(PoemQuestions, AmbiguousQuestionsAndCharactersGbkLacksAreLeftOut)
{
    data::PoemQuestions poems;
    // 白云无尽时 is followed by two different halves, so none of its questions are kept. 《送别》 names two
    // authors, so it gets no author question. The line containing a character outside GBK gives no
    // questions.
    poems.AddFortunes("《送别》\n作者：王维\n白云无尽时，下马饮君酒。\n%\n"
                      "《送别》\n作者：李白\n白云无尽时，问君何所之。\n%\n"
                      "《其他》\n作者：王维\n白云无尽时，下马饮君酒。\n嵘𡵓不能齐，春风又一年。\n");
    EXPECT_EQ(Of(poems), (QA{{"《其他》的作者是", "王维"}}));
}

}  // namespace
}  // namespace ql::test
