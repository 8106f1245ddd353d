// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace ql {

// Text without its leading and trailing bytes 0x00..0x20 (blanks and control
// characters). No GBK byte is in that range, so the cut never splits a
// character; a full-width blank (GBK A1 A1) is a character and stays.
inline std::string_view TrimControl(std::string_view text)
{
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

// Text without any of the given bytes at either end.
inline std::string_view TrimBytes(std::string_view text, std::string_view bytes)
{
    const size_t first = text.find_first_not_of(bytes);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(bytes) - first + 1);
}

// Text without its leading and trailing spaces and tabs.
inline std::string_view TrimBlanks(std::string_view text) { return TrimBytes(text, " \t"); }

}  // namespace ql
