// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkChar.h"
#include "platform/TextTrim.h"
#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ql {
namespace {

using test::GbkCharacters;

std::vector<std::string> SplitByGbkCharLength(const std::string& text)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const size_t length = GbkCharLength(text, i);
        chars.push_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

// Random byte strings biased to the edges of the rule: lead bytes, 0x7F,
// 0xFF, letters that are also trail bytes, "|" and "_".
TEST(GbkChar, OneRuleForEveryBoundary)
{
    std::mt19937 random(7);
    const unsigned char alphabet[] = {0x80, 0x81, 0xA1, 0xB0, 0xFE, 0xFF, 0x7F, 0x40, 0x7C, 0x5F, 'a', 'A', ' ', '0'};
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 12, '\0');
        for (char& c : text)
            c = static_cast<char>(alphabet[random() % sizeof alphabet]);
        const std::vector<std::string> chars = GbkCharacters(text);
        ASSERT_EQ(SplitByGbkCharLength(text), chars) << testing::PrintToString(text);

        // A cut at any length keeps whole characters only, as many as fit.
        for (size_t max = 0; max <= text.size() + 1; ++max) {
            size_t expected = 0;
            for (const std::string& ch : chars) {
                if (expected + ch.size() > max)
                    break;
                expected += ch.size();
            }
            ASSERT_EQ(GbkWholeCharPrefix(text, max), expected) << testing::PrintToString(text) << " " << max;
        }

        // Only letters that are characters of their own change case.
        std::string upper;
        for (const std::string& ch : chars)
            upper +=
                ch.size() == 1 && ch[0] >= 'a' && ch[0] <= 'z' ? std::string(1, static_cast<char>(ch[0] - 32)) : ch;
        ASSERT_EQ(GbkUpperAscii(text), upper) << testing::PrintToString(text);
    }
}

TEST(TextTrim, RemovesControlsAndBlanksAtTheEndsOnly)
{
    const struct {
        std::string text, trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {std::string("\0 a b\x1F", 6), "a b"},
        {"\xA1\xA1x\xA1\xA1", "\xA1\xA1x\xA1\xA1"},  // the full-width blank is a character
        {"\x7Fx\x7F", "\x7Fx\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimControl(c.text), c.trimmed) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace ql
