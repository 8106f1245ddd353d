// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of watching the question's region, look by look.
#include "app/ScreenWatch.h"

#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

// A grey picture of w x h pixels, with a darker square of text-like ink at (x, y).
std::vector<std::uint8_t> Picture(int w, int h, int inkX = -1, int inkY = -1, int inkSize = 6, std::uint8_t paper = 200)
{
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w * h * 3), paper);
    for (int y = inkY; inkY >= 0 && y < inkY + inkSize && y < h; ++y)
        for (int x = inkX; x < inkX + inkSize && x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[static_cast<size_t>((y * w + x) * 3 + c)] = 20;
    return rgb;
}

LookPrint Print(const std::vector<std::uint8_t>& rgb, int w, int h)
{
    return PrintOf(rgb.data(), w, h, static_cast<size_t>(w) * 3);
}

TEST(ScreenWatch, LooksDifferWhereTextComesOrGoesButNotForAFaintShimmer)
{
    const LookPrint blank = Print(Picture(40, 20), 40, 20);
    EXPECT_EQ(blank.width, 10);
    EXPECT_EQ(blank.height, 5);
    EXPECT_FALSE(LooksDiffer(blank, Print(Picture(40, 20), 40, 20)));
    EXPECT_TRUE(LooksDiffer(blank, Print(Picture(40, 20, 10, 8), 40, 20)));  // ink appeared
    EXPECT_TRUE(LooksDiffer(Print(Picture(40, 20, 10, 8), 40, 20), Print(Picture(40, 20, 30, 8), 40, 20)));
    EXPECT_FALSE(LooksDiffer(blank, Print(Picture(40, 20, -1, -1, 6, 210), 40, 20)));  // lighter paper by 10
    EXPECT_TRUE(LooksDiffer(blank, Print(Picture(44, 20), 44, 20)));                   // another region
    // One pixel of ink changes its block's mean by less than a stroke does.
    EXPECT_FALSE(LooksDiffer(blank, Print(Picture(40, 20, 10, 8, 1), 40, 20)));
    // An odd size still has every pixel in a block.
    EXPECT_EQ(Print(Picture(41, 21), 41, 21).width, 11);
    EXPECT_EQ(PrintOf(nullptr, 0, 0, 0).blocks.size(), 0u);
}

TEST(ScreenWatch, ReadsOnceAPictureHasChangedAndThenStayedStill)
{
    const LookPrint a = Print(Picture(40, 20, 4, 4), 40, 20);
    const LookPrint b = Print(Picture(40, 20, 24, 4), 40, 20);
    using S = WatchStep;
    const struct {
        const char* what;
        const LookPrint* look;
        bool busy;
        WatchStep step;
    } looks[] = {
        {"the first look is a change", &a, false, S::LookSoon},
        {"still: read", &a, false, S::Read},
        {"still and read: wait", &a, false, S::Wait},
        {"still and read, reader busy: wait", &a, true, S::Wait},
        {"a new question", &b, false, S::LookSoon},
        {"still but the reader is busy: not yet", &b, true, S::Wait},
        {"still and the reader free: read", &b, false, S::Read},
        {"changing back", &a, false, S::LookSoon},
        {"changing again before it settles", &b, false, S::LookSoon},
        {"settled", &b, false, S::Read},
        {"nothing more", &b, false, S::Wait},
    };
    ScreenWatchRules rules;
    for (const auto& l : looks)
        EXPECT_EQ(rules.Look(*l.look, l.busy), l.step) << l.what;
    rules.Restart();
    EXPECT_EQ(rules.Look(b, false), S::LookSoon);
    EXPECT_EQ(rules.Look(b, false), S::Read);
}

TEST(ScreenWatch, NoLookWhileTheWindowIsHiddenOrThePlayerTypes)
{
    const struct {
        bool shown, focused;
        std::optional<std::uint32_t> sinceEdit;
        bool look;
    } cases[] = {
        {true, false, std::nullopt, true}, {false, false, std::nullopt, false},
        {true, true, std::nullopt, true},                              // focused, never edited
        {true, true, 300u, false},                                     // typing
        {true, true, 1999u, false},        {true, true, 2000u, true},  // stopped two seconds ago
        {true, false, 300u, true},                                     // edited, then went elsewhere
        {false, true, 5000u, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenWatchRules::MayLook(c.shown, PlayerTyping(c.focused, c.sinceEdit)), c.look)
            << c.shown << c.focused << (c.sinceEdit ? int(*c.sinceEdit) : -1);
}

TEST(ScreenWatch, OnlyAnotherQuestionIsANewAnswerNotTheSameOneUnderAnotherCountdown)
{
    const std::string q1 = test::Gbk("床前明月光的下一句"), q2 = test::Gbk("春眠不觉晓的下一句");
    EXPECT_EQ(WatchAnswerKey(q1, "剩余12秒床前明月光的下一句", ""),
              WatchAnswerKey(q1, "剩余11秒床前明月光的下—句", ""));
    EXPECT_NE(WatchAnswerKey(q1, "x", ""), WatchAnswerKey(q2, "x", ""));
    // Nothing matched: the text read, its digits and blanks aside.
    EXPECT_EQ(WatchAnswerKey("", "第7题 剩余12秒 海上生明月", ""), WatchAnswerKey("", "第7题剩余９秒海上生明月", ""));
    EXPECT_NE(WatchAnswerKey("", "海上生明月", ""), WatchAnswerKey("", "海上升明月", ""));
    EXPECT_NE(WatchAnswerKey("", "海上生明月", ""), WatchAnswerKey(test::Gbk("海上生明月"), "海上生明月", ""));
    EXPECT_NE(WatchAnswerKey("", "", "无法截取屏幕"), WatchAnswerKey("", "", ""));

    ScreenWatchRules rules;
    const struct {
        std::string key;
        bool fresh;
    } reads[] = {
        {WatchAnswerKey(q1, "剩余12秒床前明月光的下一句", ""), true},
        {WatchAnswerKey(q1, "剩余11秒床前明月光的下一句", ""), false},
        {WatchAnswerKey(q2, "剩余30秒春眠不觉晓的下一句", ""), true},
        {WatchAnswerKey(q1, "床前明月光的下一句", ""), true},  // back to the first
    };
    for (const auto& r : reads)
        EXPECT_EQ(rules.NewAnswer(r.key), r.fresh) << r.key;
    rules.Shown(WatchAnswerKey(q2, "", ""));  // the player read it with the hotkey
    EXPECT_FALSE(rules.NewAnswer(WatchAnswerKey(q2, "春眠不觉晓", "")));
}

}  // namespace
}  // namespace ql
