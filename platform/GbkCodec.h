#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

// Conversions between the GBK bytes the data is kept in and the UTF-8 text
// shown to people. Neither direction throws:
//  - a character GBK cannot hold becomes '?';
//  - bytes that are not valid GBK become U+FFFD, one per offending byte.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// True when no byte has its high bit set.
bool IsPlainAscii(std::string_view bytes);

// The code point of the UTF-8 character at utf8[i] (i < size), moving i past
// it. A byte that does not start a well-formed character gives U+FFFD and
// moves i by one.
char32_t NextCodePoint(std::string_view utf8, size_t& i);

}  // namespace ql
