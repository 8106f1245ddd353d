// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hexadecimal digits, written and read in one place.

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// The value of one hex digit of either case, or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

enum class HexCase { Upper, Lower };

// Appends the byte as two hex digits.
inline void AppendHexByte(std::string& out, std::uint8_t byte, HexCase letters = HexCase::Upper)
{
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// Every byte as two hex digits.
inline std::string HexOf(std::string_view bytes, HexCase letters = HexCase::Upper)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendHexByte(out, static_cast<std::uint8_t>(c), letters);
    return out;
}

}  // namespace ql
