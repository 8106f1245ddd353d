#include "platform/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

struct CodecCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

class GbkRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(GbkRoundTrip, ConvertsBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GbkRoundTrip,
    ::testing::Values(CodecCase{"empty", "", ""},
                      CodecCase{"ascii", "abc 123|x", "abc 123|x"},
                      CodecCase{"hanzi", "中华", "\xD6\xD0\xBB\xAA"},
                      CodecCase{"gbk4_region", "丂", "\x81\x40"},
                      CodecCase{"fullwidth_punct", "，", "\xA3\xAC"},
                      CodecCase{"mixed", "a明b", "a\xC3\xF7" "b"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GbkCodec, CharacterGbkCannotHoldBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");        // outside the BMP
    EXPECT_EQ(Utf8ToGbk("\xE0\xB8\x81"), "?");  // Thai letter, valid UTF-8
}

TEST(GbkCodec, BrokenUtf8NeverThrows)
{
    EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), "?");  // truncated at the end
    // A broken lead byte does not swallow the valid character after it.
    EXPECT_EQ(Utf8ToGbk("\xE4" "中"), "?\xD6\xD0");
}

TEST(GbkCodec, InvalidGbkBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(GbkToUtf8("\xD6"), "\xEF\xBF\xBD");  // lone lead byte at the end
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xD6"), "中\xEF\xBF\xBD");
}

TEST(GbkCodec, Utf8Validity)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("中文 abc"));
    EXPECT_TRUE(IsValidUtf8("\xEF\xBB\xBF" "x"));
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0\xCE\xC4"));  // GBK 中文
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // truncated
    EXPECT_TRUE(IsPlainAscii("abc|def"));
    EXPECT_FALSE(IsPlainAscii("ab\x80"));
}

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
