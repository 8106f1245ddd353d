// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Conversions between the GBK bytes the data is kept in and the UTF-8 text
// shown to people. Neither direction throws:
//  - a character GBK cannot hold becomes '?';
//  - bytes that are not valid GBK become U+FFFD, one per offending byte.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Strict forms for reading files, where a replaced character would be stored
// garbled: nullopt when the UTF-8 is not well-formed or holds a character
// GBK lacks; false when the bytes are not all characters of GBK.
std::optional<std::string> Utf8ToGbkExact(std::string_view utf8);
bool IsValidGbk(std::string_view gbk);

// UTF-16 (little- or big-endian, no byte order mark) to UTF-8; a lone
// surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view utf16, bool bigEndian);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// True when no byte has its high bit set.
bool IsPlainAscii(std::string_view bytes);

// The code point of the UTF-8 character at utf8[i] (i < size), moving i past
// it. A byte that does not start a well-formed character gives U+FFFD and
// moves i by one.
char32_t NextCodePoint(std::string_view utf8, size_t& i);

}  // namespace ql
