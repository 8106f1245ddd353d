// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Base64.h"

#include <algorithm>
#include <cstdint>

namespace ql {
namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t GroupChars = 4;
constexpr size_t GroupBytes = 3;

// A character's position in Alphabet is its 6-bit value; '=' and any other byte give -1.
int DigitValue(char c)
{
    const size_t at = Alphabet.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

}  // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string out;
    // Each started group of three bytes becomes four characters, so 4 bytes reserve 2 groups, 8
    // characters.
    out.reserve((bytes.size() + GroupBytes - 1) / GroupBytes * GroupChars);
    for (size_t i = 0; i < bytes.size(); i += GroupBytes) {
        // n is below 3 only in the last group; the missing bytes enter the group as zeros.
        const size_t n = std::min(GroupBytes, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < GroupBytes; ++k)
            group = (group << 8) | (k < n ? uint8_t(bytes[i + k]) : 0u);
        // A group of n bytes fills n+1 characters and the rest are '=': one byte gives two letters
        // and "==".
        for (size_t k = 0; k < GroupChars; ++k)
            out += k <= n ? Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % GroupChars != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / GroupChars * GroupBytes);
    for (size_t i = 0; i < text.size(); i += GroupChars) {
        const bool last = i + GroupChars == text.size();
        size_t padding = 0;
        // Only the last group may end in '=', at most two; an '=' anywhere else fails DigitValue.
        if (last)
            while (padding < 2 && text[i + GroupChars - 1 - padding] == '=')
                ++padding;
        uint32_t group = 0;
        for (size_t k = 0; k < GroupChars; ++k) {
            int value = 0;
            // Padded places count as zero digits, so the group still holds 24 bits.
            if (k < GroupChars - padding) {
                value = DigitValue(text[i + k]);
                if (value < 0)
                    return std::nullopt;
            }
            group = (group << 6) | uint32_t(value);
        }
        // Each '=' drops one byte: "TQ==" has padding 2 and gives one byte.
        const size_t n = GroupBytes - padding;
        // The bits the padding stands for must be zero, so each byte string has
        // exactly one text.
        if (padding > 0 && (group & ((1u << (8 * padding)) - 1)) != 0)
            return std::nullopt;
        for (size_t k = 0; k < n; ++k)
            out += char((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

}  // namespace ql
