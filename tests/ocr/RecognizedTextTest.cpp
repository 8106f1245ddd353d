// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognizedText.h"

#include "ocr/RecognizedLines.h"

#include <gtest/gtest.h>

#include <string>

namespace ql::ocr {
namespace {

TEST(RecognizedText, TidyDropsBlanksButKeepsOneBetweenLatinWords)
{
    const struct {
        const char* read;
        const char* tidy;
    } cases[] = {
        {"床 前 明 月 光\n", "床前明月光"},
        {"  第 3 题\n\n的 下 一 句 \n", "第3题的下一句"},
        {"Hello  World 2 号", "Hello World 2号"},
        {"中\u3000文\tA B", "中文A B"},
        {"", ""},
        {" \n ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TidyRecognizedText(c.read), c.tidy) << c.read;
        // Each character kept is told where it stood; a blank put in, where the next did.
        const TidyText tidy = TidyWithSources(c.read);
        EXPECT_EQ(tidy.text, c.tidy);
        const std::vector<CodePoint> cps = CodePoints(tidy.text);
        ASSERT_EQ(tidy.sources.size(), cps.size()) << c.read;
        for (size_t k = 0; k < cps.size(); ++k) {
            const char32_t at = CodePoints(std::string_view(c.read).substr(tidy.sources[k]))[0].c;
            EXPECT_EQ(at, cps[k].c == U' ' ? cps[k + 1].c : cps[k].c) << c.read << " at " << k;
        }
    }
}

TEST(RecognizedText, TheWordsReadMakeLinesAndTheirAlternativesFollowThem)
{
    // Two lines; the second has two cells of a grid (a gap of two line
    // heights); 朋 was read with 明 and 萌 as alternatives, 句 with 旬.
    const std::vector<ReadLine> lines = {
        {20, {{"床前朋", 0, 60, {{6, {"明", "萌"}}}}, {"月光", 70, 110, {}}}},
        {20, {{"A、一句", 0, 80, {{7, {"旬"}}}}, {"B、二", 120, 160, {}}}},
    };
    const Reading reading = ReadingOfLines(lines);
    EXPECT_EQ(reading.text, "床前朋 月光\nA、一句\tB、二");
    ASSERT_EQ(reading.alternatives.size(), 2u);
    EXPECT_EQ(reading.text.substr(reading.alternatives[0].offset, 3), "朋");
    EXPECT_EQ(reading.alternatives[0].others, (std::vector<std::string>{"明", "萌"}));
    EXPECT_EQ(reading.text.substr(reading.alternatives[1].offset, 3), "句");
    EXPECT_EQ(reading.alternatives[1].others, std::vector<std::string>{"旬"});
    EXPECT_EQ(ReadingOfLines({}).text, "");
}

TEST(RecognizedText, LayoutLabelsGoAndQuestionsThatMerelyStartLikeThemStay)
{
    const struct {
        const char* tidy;
        const char* question;
    } cases[] = {
        {"题目：床前明月光的下一句", "床前明月光的下一句"},
        {"题目，床前明月光的下一句", "床前明月光的下一句"},
        {"问题:谁写了静夜思", "谁写了静夜思"},
        {"第3题床前明月光", "床前明月光"},
        {"第十二题、床前明月光", "床前明月光"},
        {"第3题题目：床前明月光", "床前明月光"},
        {"12.床前明月光", "床前明月光"},
        {"（3）床前明月光", "床前明月光"},
        {"3、床前明月光", "床前明月光"},
        // Not labels: a question may begin with these.
        {"题西林壁的作者是", "题西林壁的作者是"},
        {"问题不大的意思", "问题不大的意思"},
        {"第一个皇帝是谁", "第一个皇帝是谁"},
        {"1000的一半", "1000的一半"},
        {"题目：", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutLayoutPrefix(c.tidy), c.question) << c.tidy;
}

}  // namespace
}  // namespace ql::ocr
