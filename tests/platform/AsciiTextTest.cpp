// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AsciiCase.h"
#include "platform/TextTrim.h"

#include <gtest/gtest.h>

#include <clocale>

namespace ql {
namespace {

// '@', '`' and '{' sit just outside the letter ranges and must stay unchanged. The locale is reset
// to "C" at the end so later tests see the default.
TEST(AsciiCase, OnlyAsciiLettersChangeWhateverTheLocale)
{
    // A locale whose tolower would touch bytes above 0x7F must not matter.
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::string mixed = "Ab-Z\xC4\xC3"
                              "\xB0\xA1q\xD6\xD0";  // Latin-1 letters, GBK characters
    EXPECT_EQ(LowerAscii(mixed), "ab-z\xC4\xC3"
                                 "\xB0\xA1q\xD6\xD0");
    EXPECT_EQ(UpperAscii(mixed), "AB-Z\xC4\xC3"
                                 "\xB0\xA1Q\xD6\xD0");
    EXPECT_EQ(LowerAscii('@'), '@');
    EXPECT_EQ(UpperAscii('`'), '`');
    EXPECT_EQ(UpperAscii('{'), '{');
    EXPECT_TRUE(EqualNoCaseAscii("#URL2", "#url2"));
    EXPECT_FALSE(EqualNoCaseAscii("#url", "#url2"));
    // 0xC4 and 0xE4 differ by 0x20, just as upper- and lower-case letters do, but they are not
    // ASCII, so they do not match.
    EXPECT_FALSE(EqualNoCaseAscii("\xC4", "\xE4"));  // not letters here
    std::setlocale(LC_ALL, "C");
}

// TrimBytes strips any byte from the set at either end, never inside: "xax" with "x" gives "a",
// and an all-blank text gives "". TrimBlanks strips only spaces and tabs, so "\ra\r" stays as it
// is.
TEST(TextTrim, BytesGoFromBothEndsOnly)
{
    const struct {
        const char* text;
        const char* bytes;
        const char* trimmed;
    } cases[] = {
        {" \t a b \t", " \t", "a b"}, {"", " \t", ""},   {" \t ", " \t", ""}, {"a\r\n", " \t\r\n", "a"},
        {"\ra b \r", " \t\r", "a b"}, {"xax", "x", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimBytes(c.text, c.bytes), c.trimmed) << c.text;
    EXPECT_EQ(TrimBlanks(" \tsha \t"), "sha");
    EXPECT_EQ(TrimBlanks("\ra\r"), "\ra\r");
}

}  // namespace
}  // namespace ql
