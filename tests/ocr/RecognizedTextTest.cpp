// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognizedText.h"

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
    for (const auto& c : cases)
        EXPECT_EQ(TidyRecognizedText(c.read), c.tidy) << c.read;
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
