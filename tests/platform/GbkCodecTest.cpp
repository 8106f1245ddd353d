// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

namespace ql {
namespace {

// The name becomes the test's suffix through the lambda at instantiation, so it may use only
// letters, digits and underscores.
struct CodecCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

class GbkRoundTrip : public ::testing::TestWithParam<CodecCase> { };

// Each case must hold in both directions, so the two texts in a case are exact counterparts.
TEST_P(GbkRoundTrip, ConvertsBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkRoundTrip,
                         ::testing::Values(CodecCase{"empty", "", ""}, CodecCase{"ascii", "abc 123|x", "abc 123|x"},
                                           CodecCase{"hanzi", "中华", "\xD6\xD0\xBB\xAA"},
                                           CodecCase{"gbk4_region", "丂", "\x81\x40"},
                                           CodecCase{"fullwidth_punct", "，", "\xA3\xAC"},
                                           CodecCase{"mixed", "a明b",
                                                     "a\xC3\xF7"
                                                     "b"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each code point that GBK cannot hold becomes a single '?', whatever its UTF-8 length; the
// four-byte emoji gives one '?'.
TEST(GbkCodec, CharacterGbkCannotHoldBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");         // outside the BMP
    EXPECT_EQ(Utf8ToGbk("\xE0\xB8\x81"), "?");  // Thai letter, valid UTF-8
}

// A stray 0xFF and a sequence cut off at the end each become one '?'. After a lead byte with no
// continuation, decoding resumes at the next byte, so 中 still comes through.
TEST(GbkCodec, BrokenUtf8NeverThrows)
{
    EXPECT_EQ(Utf8ToGbk("a\xFF"
                        "b"),
              "a?b");
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), "?");  // truncated at the end
    // A broken lead byte does not swallow the valid character after it.
    EXPECT_EQ(Utf8ToGbk("\xE4"
                        "中"),
              "?\xD6\xD0");
}

// Each bad byte becomes U+FFFD, which is the three bytes EF BF BD in UTF-8.
TEST(GbkCodec, InvalidGbkBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(GbkToUtf8("\xD6"), "\xEF\xBF\xBD");  // lone lead byte at the end
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xD6"), "中\xEF\xBF\xBD");
}

TEST(GbkCodec, LongTextsConvertWholeWithReplacementsInPlace)
{
    // Far beyond any fixed buffer, with invalid bytes spread through it, so
    // that a replacement falls where the output would have to grow.
    std::string utf8, gbk;
    // Each round adds 7 UTF-8 bytes and 5 GBK bytes. The rounds where i % 997 == 0 are i = 0, 997,
    // ..., 19940, which is 21 rounds, so 21 bytes of 0xFF land in the 100,021-byte GBK text.
    for (int i = 0; i < 20000; ++i) {
        utf8 += "中a，";
        gbk += "\xD6\xD0"
               "a"
               "\xA3\xAC";
        if (i % 997 == 0)
            gbk += "\xFF";
    }
    // The UTF-8 side never contained the 0xFF bytes, so its GBK form is the GBK text without them.
    EXPECT_EQ(Utf8ToGbk(utf8), [&] {
        std::string g = gbk;
        g.erase(std::remove(g.begin(), g.end(), '\xFF'), g.end());
        return g;
    }());
    const std::string back = GbkToUtf8(gbk);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        expected += "中a，";
        if (i % 997 == 0)
            expected += "\xEF\xBF\xBD";
    }
    EXPECT_EQ(back, expected);
    EXPECT_EQ(Utf8ToGbk(std::string(100000, '\xFF')), std::string(100000, '?'));
    // Each 0xFF becomes the 3-byte U+FFFD, so 100,000 bytes grow to 300,000.
    EXPECT_EQ(GbkToUtf8(std::string(100000, '\xFF')).size(), 300000u);
}

// The exact forms return nullopt where the lenient ones substitute. An empty input is a present
// empty string, not nullopt. 0x30 is below the 0x40 start of trail bytes, so it cannot follow a
// lead byte.
TEST(GbkCodec, StrictFormsRefuseWhatTheLenientOnesReplace)
{
    EXPECT_EQ(Utf8ToGbkExact("中a，"), std::optional<std::string>("\xD6\xD0"
                                                                  "a"
                                                                  "\xA3\xAC"));
    EXPECT_EQ(Utf8ToGbkExact(""), std::optional<std::string>(""));
    EXPECT_EQ(Utf8ToGbkExact("a😀b"), std::nullopt);        // GBK lacks it
    EXPECT_EQ(Utf8ToGbkExact("caf\xE9|x"), std::nullopt);  // not UTF-8
    EXPECT_TRUE(IsValidGbk("\xD6\xD0"
                           "a|\x81\x40"));
    EXPECT_FALSE(IsValidGbk("a\xFF"
                            "b"));
    EXPECT_FALSE(IsValidGbk("\xD6"));      // lone lead byte at the end
    EXPECT_FALSE(IsValidGbk("\xD6\x30"));  // lead byte before a digit
}

// The flag selects the byte order: false reads each pair low byte first, and true reads it high
// byte first, as the two 中 inputs show. A lone surrogate and an odd trailing byte each become
// U+FFFD.
TEST(GbkCodec, Utf16BothByteOrders)
{
    EXPECT_EQ(Utf16ToUtf8(std::string("\x2D\x4E"
                                      "a\0\x0A\0",
                                      6),
                          false),
              "中a\n");
    EXPECT_EQ(Utf16ToUtf8(std::string("\x4E\x2D\0a\0\x0A", 6), true), "中a\n");
    EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8\x00\xDE", 4), false), "😀");  // surrogate pair
    EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8"
                                      "a\0",
                                      4),
                          false),
              "\xEF\xBF\xBD"
              "a");                                                          // lone surrogate
    EXPECT_EQ(Utf16ToUtf8(std::string("a\0b", 3), false), "a\xEF\xBF\xBD");  // odd last byte
}

TEST(GbkCodec, Utf8Validity)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("中文 abc"));
    // The byte order mark is valid UTF-8 and is only checked here, not stripped.
    EXPECT_TRUE(IsValidUtf8("\xEF\xBB\xBF"
                            "x"));
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0\xCE\xC4"));  // GBK 中文
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // truncated
    EXPECT_TRUE(IsPlainAscii("abc|def"));
    EXPECT_FALSE(IsPlainAscii("ab\x80"));
}

// NextCodePoint returns one code point and moves i past it; ends records i after each call.
// Tracing it gives 'a' to 1, é to 3, 中 to 6 and the emoji to 10. The stray 0xFF ends at 11, and
// the lone 0xE4 before 中 takes one byte, ending at 12. 中 then ends at 15, and the cut-off E4 B8
// gives two U+FFFD, ending at 16 and 17.
TEST(GbkCodec, NextCodePointDecodesOneCharacterAtATime)
{
    const std::string text = "a\xC3\xA9中😀\xFF\xE4中\xE4\xB8";
    std::u32string decoded;
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size();) {
        decoded += NextCodePoint(text, i);
        ends.push_back(i);
    }
    EXPECT_EQ(decoded, U"a\u00E9中😀\uFFFD\uFFFD中\uFFFD\uFFFD");
    EXPECT_EQ(ends, (std::vector<size_t>{1, 3, 6, 10, 11, 12, 15, 16, 17}));
}

}  // namespace
}  // namespace ql
