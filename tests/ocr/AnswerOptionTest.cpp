// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/AnswerOption.h"

#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ql::ocr {
namespace {

std::vector<MatchChar> Chars(const char* utf8) { return MatchCharsOf(test::Gbk(utf8)); }

TEST(AnswerOption, TheOptionHoldingTheAnswerIsNamedAndOnlyThen)
{
    const struct {
        const char* answer;
        std::vector<const char*> options;
        std::optional<size_t> named;
    } cases[] = {
        {"低头思故乡", {"疑是地上霜", "低头思故乡", "举头望明月", "白日依山尽"}, 1},
        {"低头思故乡", {"疑是地上霜", "低头思故多", "举头望明月", "白日依山尽"}, 1},          // misread
        {"低头思故乡", {"疑是地上霜", "低头思故乡。", "举头望明月", "白日依山尽"}, 1},        // punctuation
        {"欲寻兰蕙径", {"窝奸兰莱径", "帖眼输长以姻刀", "回望红楼不敢听", "笔精妙入神"}, 0},  // read badly
        {"李白", {"李贺", "杜甫", "王维", "白居易"}, std::nullopt},                           // one character shared
        {"李白", {"李白的朋友", "李白", "王维"}, 1},                                          // nearer as a whole
        {"处处闻啼鸟", {"处处闻啼鸟", "夜来风雨声", "处处闻啼鸟"}, std::nullopt},             // shown twice: no telling
        {"黄河入海流", {"疑是地上霜", "低头思故乡"}, std::nullopt},
        {"黄河入海流", {}, std::nullopt},
        {"。", {"疑是地上霜"}, std::nullopt},  // nothing to compare
    };
    for (const auto& c : cases) {
        std::vector<std::vector<MatchChar>> options;
        for (const char* o : c.options)
            options.push_back(Chars(o));
        const auto named = OptionOfAnswer(Chars(c.answer), options);
        EXPECT_EQ(named ? std::optional<size_t>(named->index) : std::nullopt, c.named) << c.answer;
    }
    // How alike the option is: whether it confirms the question, or is only shown.
    EXPECT_DOUBLE_EQ(OptionOfAnswer(Chars("低头思故乡"), {Chars("低头思故多"), Chars("白日依山尽")})->similarity, 0.8);
    EXPECT_LT(OptionOfAnswer(Chars("欲寻兰蕙径"), {Chars("窝奸兰莱径"), Chars("笔精妙入神")})->similarity,
              MinConfirmingScore);
}

}  // namespace
}  // namespace ql::ocr
