#pragma once

// How the bank's GBK text divides into characters: a lead byte 0x81..0xFE
// followed by a trail byte 0x40..0xFE (not 0x7F) is one character, any other
// byte is a character of its own. Trail bytes overlap ASCII ("@", the
// letters, "_", "[" ...), so code that looks at single bytes must step over
// whole characters to not mistake a trail byte for one of those.

#include <cstddef>

namespace ql {

inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c != 0xFF; }
inline bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c != 0x7F && c != 0xFF; }

// Length (1 or 2) of the character that starts at bytes[i] of a text of n bytes.
inline size_t GbkCharLength(const unsigned char* bytes, size_t i, size_t n)
{
    return (IsGbkLeadByte(bytes[i]) && i + 1 < n && IsGbkTrailByte(bytes[i + 1])) ? 2 : 1;
}

}  // namespace ql
