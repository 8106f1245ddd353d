// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// GBK text for tests, written in the test source as readable UTF-8.

#include "platform/GbkCodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace ql::test {

// GBK bytes of a UTF-8 literal, as the bank, question files and SQL texts hold them.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// The characters of a GBK text, by the GBK rule written out plainly as a
// reference for the code under test: a lead byte 81..FE followed by a trail
// byte 40..FE other than 7F is one character, any other byte one of its own.
inline std::vector<std::string> GbkCharacters(const std::string& text)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const size_t length = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
        chars.push_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

}  // namespace ql::test
