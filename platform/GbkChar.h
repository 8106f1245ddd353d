// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How GBK text divides into characters, for every part of the tool: a lead
// byte 0x81..0xFE followed by a trail byte 0x40..0xFE (not 0x7F) is one
// character, any other byte is a character of its own. Trail bytes overlap
// ASCII ("@", the letters, "_", "[", "|" ...), so code that looks at single
// bytes must step over whole characters to not mistake a trail byte for one
// of those.

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c != 0xFF; }
inline bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c != 0x7F && c != 0xFF; }

// Length (1 or 2) of the character that starts at bytes[i] of a text of n bytes.
inline size_t GbkCharLength(const unsigned char* bytes, size_t i, size_t n)
{
    return (IsGbkLeadByte(bytes[i]) && i + 1 < n && IsGbkTrailByte(bytes[i + 1])) ? 2 : 1;
}

inline size_t GbkCharLength(std::string_view text, size_t i)
{
    return GbkCharLength(reinterpret_cast<const unsigned char*>(text.data()), i, text.size());
}

// Length of the longest start of text that holds whole characters only and
// at most maxBytes bytes, so that a cut there leaves no half character.
inline size_t GbkWholeCharPrefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    size_t end = 0;
    while (end < maxBytes) {
        const size_t length = GbkCharLength(text, end);
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return end;
}

// Writes text into out with every ASCII letter that is a character of its own
// upper-cased, so two texts that differ only in the case of such letters come
// out equal. A trail byte that looks like a letter is part of a two-byte
// character and stays as it is.
inline void GbkUpperAsciiInto(std::string_view text, std::string& out)
{
    out.assign(text);
    for (size_t i = 0; i < text.size();) {
        const size_t length = GbkCharLength(text, i);
        if (length == 1 && out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - ('a' - 'A'));
        i += length;
    }
}

inline std::string GbkUpperAscii(std::string_view text)
{
    std::string out;
    GbkUpperAsciiInto(text, out);
    return out;
}

}  // namespace ql
