// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The characters the matcher compares: what tells questions apart, with the
// rest of the text (blanks, punctuation, symbols, which OCR reads least
// reliably) left out.

#include "ocr/RecognizedLines.h"
#include "platform/GbkChar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ql::ocr {

// A character as the matcher compares it: an ASCII letter (upper case) or
// digit, or a two-byte GBK character as lead * 256 + trail.
using MatchChar = std::uint16_t;

namespace detail {

inline constexpr unsigned char FullWidthLead = 0xA3;  // GBK row of full-width ASCII
inline constexpr unsigned char SymbolLeadFirst = 0xA1;
inline constexpr unsigned char SymbolLeadLast = 0xA9;  // GBK rows of punctuation and symbols

// Match characters of the one-byte characters: letters upper-cased, digits,
// 0 for everything else (left out).
inline constexpr std::array<MatchChar, 256> AsciiMatchChars = [] {
    std::array<MatchChar, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<MatchChar>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = table[c + ('a' - 'A')] = static_cast<MatchChar>(c);
    return table;
}();

// The match character of a two-byte GBK character, or 0 when it is left out.
inline MatchChar WideMatchChar(unsigned char lead, unsigned char trail)
{
    if (lead == FullWidthLead)  // full-width ASCII sits at A3A1..A3FE in ASCII's order
        return trail >= 0x80 ? AsciiMatchChars[trail - 0x80] : 0;
    if (lead >= SymbolLeadFirst && lead <= SymbolLeadLast)
        return 0;
    return static_cast<MatchChar>(lead << 8 | trail);
}

}  // namespace detail

// Calls visit(MatchChar) for each match character of the GBK text, in order.
// Runs over every question of the bank for each picture: kept tight and
// free of allocation.
template <typename Visit>
void ForEachMatchChar(std::string_view gbk, Visit&& visit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const auto* const end = p + gbk.size();
    while (p < end) {
        MatchChar m;
        if (!IsGbkLeadByte(*p)) {
            m = detail::AsciiMatchChars[*p];
            ++p;
        } else if (p + 1 < end && IsGbkTrailByte(p[1])) {
            m = detail::WideMatchChar(p[0], p[1]);
            p += 2;
        } else {
            m = 0;  // a lone lead byte is no character
            ++p;
        }
        if (m)
            visit(m);
    }
}

// The match characters of GBK text: Chinese characters, letters (full-width
// ones folded to ASCII, case ignored) and digits.
std::vector<MatchChar> MatchCharsOf(std::string_view gbk);

// A character of the text read as the matcher compares it: the one
// Tesseract chose, and the others it found likely in its place.
struct ReadChar {
    MatchChar read = 0;
    std::array<MatchChar, MaxAlternatives> others{};  // 0 where there are fewer

    bool IsAlternative(MatchChar c) const
    {
        return c != 0 && std::find(others.begin(), others.end(), c) != others.end();
    }
};

// The GBK text read, without alternatives.
std::vector<ReadChar> ReadCharsOf(std::string_view gbk);

// The match characters of a part of a Reading's text (UTF-8), each with its
// alternatives: sources holds the offset in the Reading's text of each code
// point of the part (PanelText::questionSources). Alternatives that are no
// match characters, or the character read itself, are left out.
std::vector<ReadChar> ReadCharsOf(std::string_view partUtf8, std::span<const size_t> sources,
                                  std::span<const CharAlternatives> alternatives);

}  // namespace ql::ocr
