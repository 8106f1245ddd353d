// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace ql {

// The in-memory search mode, a byte as the window and the search keep it.
// config.ini numbers the two pinyin modes the other way round (SearchType).
using SearchMode = std::uint8_t;

inline constexpr SearchMode SearchByChinese = 0;    // the column Q
inline constexpr SearchMode SearchByInitials = 1;   // the column spell
inline constexpr SearchMode SearchByFullSpell = 2;  // no column of its own: searches Q too

inline constexpr bool IsSearchMode(int value) { return value >= SearchByChinese && value <= SearchByFullSpell; }

}  // namespace ql
