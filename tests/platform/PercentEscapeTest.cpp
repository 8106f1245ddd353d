// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PercentEscape.h"

#include <gtest/gtest.h>

#include <functional>

namespace ql {
namespace {

// Both keep predicates test ASCII ranges directly. Alnum keeps only letters and digits. Printable
// keeps bytes 32 to 127 but not '%', so a literal percent is escaped as %25 and decoding can undo
// the escaping.
bool Alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Printable(unsigned char c) { return c >= 32 && c < 128 && c != '%'; }

// Each kept byte stays as it is. Every other byte becomes '%' and two upper-case hex digits, so
// '/' gives %2F and '~' gives %7E.
TEST(PercentEscape, EscapesEveryByteTheCallerDoesNotKeep)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::function<bool(unsigned char)> keep;
        std::string escaped;
    };
    const Case cases[] = {
        {"nothing kept", "a/ ", [](unsigned char) { return false; }, "%61%2F%20"},
        {"letters and digits", "a1 /~", Alnum, "a1%20%2F%7E"},
        {"printable ASCII but %", "x=50% off", Printable, "x=50%25 off"},
        // Bytes from 128 up and NUL are never taken as negative or as an end.
        {"high bytes and NUL", std::string("\xe6\x98\x8e\0z", 5), Printable, "%E6%98%8E%00z"},
        {"empty", "", Alnum, ""},
    };
    // Each case is checked both ways: decoding the expected text must give back the original bytes
    // exactly, including NUL.
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEscape(c.bytes, c.keep), c.escaped) << c.name;
        EXPECT_EQ(PercentDecode(c.escaped), c.bytes) << c.name;
    }
}

// Only a '%' followed by two hex digits, in either case, is decoded; any other '%' is copied and
// scanning goes on at the next character. So "%%41" keeps the first '%' and turns %41 into 'A'.
TEST(PercentDecode, LeavesAPercentWithoutTwoHexDigits)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"a%2fb%2F", "a/b/"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz%41", "%zzA"}, {"%%41", "%A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecode(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace ql
