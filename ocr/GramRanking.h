// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The matcher's first step: every question of the bank scored by the
// characters and character pairs it shares with the text read, each weighted
// by how rare it is in the bank (a character in few questions tells much,
// one in all of them nothing); the alternatives Tesseract gave for a
// character count too, for a share of their weight. Cheap enough for one
// pass over millions of questions; the few best go on to the alignment.

#include "ocr/MatchChars.h"
#include "ocr/QuestionTexts.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ql::ocr {

// Share of its rarity weight a character or pair counts with when it was
// only among the alternatives of what was read.
inline constexpr double AlternativeGramShare = 0.5;

struct GramCandidate {
    size_t index = 0;   // position in the QuestionTexts
    double weight = 0;  // rarity weight of the characters and pairs shared with the text read
};

// The count questions sharing the most weight with read, best first; of
// equal weight, the bank's order. Questions sharing no character are never
// candidates. Memory grows with the kinds of overlap with read, not with
// the bank: questions sharing the same characters and pairs are counted
// together, and only the first count of them are remembered.
std::vector<GramCandidate> RankByGrams(std::span<const ReadChar> read, const QuestionTexts& texts, size_t count);

}  // namespace ql::ocr
