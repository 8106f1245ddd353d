// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Base64.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\0\x80", 4), "//4AgA=="},  // both alphabet ends, NUL and high bytes
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes) << text;
    }
}

TEST(Base64, RefusesEverythingButTheCanonicalText)
{
    const char* const cases[] = {
        "Zg",   // unpadded
        "Zg=",  // short padding
        "Zg===",
        "Z===",  // three pad characters
        "Zh==",  // unused bits set: a second text for "f"
        "Zm9=",
        "Zm9v\n",    // line break
        " Zm9v",     // blank
        "Zm=v",      // padding inside
        "Zg==Zm9v",  // padding before the end
        "-_-_",      // URL-safe letters
        "Zm9v*A==",
    };
    for (const char* text : cases)
        EXPECT_FALSE(Base64Decode(text).has_value()) << text;
}

}  // namespace
}  // namespace ql
