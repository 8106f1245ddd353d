// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// %XX escapes of addresses, written and read in one place; which bytes stay
// as they are is the caller's (a query value, a path, a query already sent).

#include "platform/Hex.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// Every byte for which keep(byte) is false as %XX (upper-case digits); the
// others as they are.
template <typename Keep>
std::string PercentEscape(std::string_view bytes, Keep keep)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            AppendHexByte(out, c);
        }
    }
    return out;
}

// Each %XX (either case) as its byte; a '%' not followed by two hex digits
// stays as it is.
inline std::string PercentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexDigitValue(s[i + 1]);
            const int lo = HexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace ql
