#pragma once

// Hexadecimal digits, written and read in one place.

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// The value of one hex digit of either case, or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends the byte as two upper-case hex digits.
inline void AppendHexByte(std::string& out, std::uint8_t byte)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0F];
}

// Every byte as two upper-case hex digits.
inline std::string HexOf(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendHexByte(out, static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace ql
