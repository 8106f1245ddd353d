// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How closely a bank text (a question, an answer) is found in a text read
// off a picture. The text read holds more than the bank text (a label
// before the question, the game's header beside it, a stray character
// read off the background), so the bank text is aligned against the stretch
// of the text read it fits best, and what lies around that stretch costs
// nothing.

#include "ocr/MatchChars.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ql::ocr {

// What a character of the text read costs where the pattern has another
// character that Tesseract found likely there too (ReadChar::others),
// against a changed character's 1: the character was probably read wrong,
// but another question holding what was read is as likely as this one.
inline constexpr double AlternativeCost = 0.5;

struct Stretch {
    double distance = 0;  // edits (changed, missing or extra characters) between the pattern and the stretch
    size_t begin = 0;     // the stretch of the text: [begin, end)
    size_t end = 0;
};

// The stretch of text with the least edit distance to pattern; of equally
// close ones, the one ending last (a misread last character is taken as
// changed, not as missing). An empty pattern fits an empty stretch; an
// empty text leaves every character of the pattern missing.
Stretch BestStretch(std::span<const MatchChar> pattern, std::span<const MatchChar> text);
// The same in a text read with alternatives: a character of the pattern
// that is one of the alternatives where it stands costs AlternativeCost.
Stretch BestStretch(std::span<const MatchChar> pattern, std::span<const ReadChar> text);

// 1 - BestStretch distance / pattern length, 0 to 1: 1 when text holds the
// pattern unchanged. 0 for an empty pattern, which tells nothing.
double ContainedSimilarity(std::span<const MatchChar> pattern, std::span<const MatchChar> text);

// 1 - Levenshtein distance / length of the longer text; 1 for two empty texts.
double EditSimilarity(const std::vector<MatchChar>& a, const std::vector<MatchChar>& b);

}  // namespace ql::ocr
