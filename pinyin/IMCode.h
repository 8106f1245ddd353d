// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// Bits of TextToSpell's Options; other bits are ignored.
inline constexpr int FullSpell = 1;     // whole syllable instead of its first letter
inline constexpr int MarkMissing = 2;   // "?" for a character without a code
inline constexpr int KeepAllBytes = 4;  // every single byte and full-width ASCII passes

// Spell code of a GBK text: per Chinese character the upper-case first letter of
// its pinyin syllable (or the whole syllable with FullSpell), ASCII letters and
// digits upper-cased, blanks kept, everything else dropped or marked. The result
// is cut to MaxLength bytes after conversion. A negative Options, or a MaxLength
// of zero or less, gives the empty string. Pure; safe on any thread.
std::string TextToSpell(std::string_view text, int Options, int MaxLength);

// The constant tables behind TextToSpell, built into the program.

inline constexpr int SyllableCount = 405;
// Pinyin syllables in lower case without tones (ü written v), numbered from 1:
// syllable n is SyllableTable[n - 1]. Entry 394 is empty. Each entry is
// zero-padded to 8 bytes.
extern const char SyllableTable[SyllableCount][8];

// Syllable number (0 = none) of every double-byte code with lead byte
// 0x81-0xFE and trail byte 0x40-0xFE, row by row.
inline constexpr unsigned SyllableIndexFirstLead = 0x81;
inline constexpr unsigned SyllableIndexFirstTrail = 0x40;
inline constexpr std::size_t SyllableIndexColumns = 191;
inline constexpr std::size_t SyllableIndexRows = 126;
inline constexpr std::size_t SyllableIndexSize = SyllableIndexRows * SyllableIndexColumns;
extern const std::uint16_t SyllableIndex[SyllableIndexSize];

constexpr std::size_t SyllableIndexPosition(unsigned lead, unsigned trail)
{
    return (lead - SyllableIndexFirstLead) * SyllableIndexColumns + (trail - SyllableIndexFirstTrail);
}

// Row A2 (numbered symbols), trail bytes 0xA1-0xFE: the number each one stands for.
extern const char NumberSymbolTable[94][3];

// Row A6: the Greek letters alpha to omega, shared by capitals (A1-B8) and small letters (C1-D8).
extern const char GreekTable[24][3];

}  // namespace ql
