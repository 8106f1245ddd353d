// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finds the bank's questions in a text read off a picture. OCR gets some
// characters wrong, so an exact search misses; instead the questions sharing
// the most rare characters and pairs with the text read are taken
// (GramRanking), and those are ranked by how closely each is found inside
// the text read (TextAlignment): text around the question costs nothing.

#include "ocr/MatchChars.h"
#include "ocr/QuestionTexts.h"
#include "ocr/TextAlignment.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ql::ocr {

// Questions aligned against the text read after the first scoring.
inline constexpr size_t RerankCount = 40;
// Least similarity (1 - edit distance of the question to the stretch of the
// text read it fits best / the question's length) of a question worth
// offering: below it the text read is taken for a question not in the bank.
// Kept high since the stretch is free to lie anywhere: two poem questions
// sharing their "的下一句" and a word already come near two thirds.
inline constexpr double MinMatchScore = 0.7;

// A question below MinMatchScore is still offered, alone, when it scores at
// least MinLeadingScore and every other question aligned scores LeadMargin
// less: one question read with a few characters wrong stands out, while a
// question the bank lacks resembles several about equally.
inline constexpr double MinLeadingScore = 0.55;
inline constexpr double LeadMargin = 0.1;
// What a character of the text read outside a question's stretch costs in
// ranking (not in its score), against a changed character's 1: of two
// questions read about as well, the one explaining more of the text read
// comes first, unless more than half the characters it adds were misread.
inline constexpr double UncoveredCost = 0.5;

struct QuestionMatch {
    size_t index = 0;      // position in the QuestionTexts
    double score = 0;      // ContainedSimilarity in the text read, 0 to 1
    double rank = 0;       // score less UncoveredCost for each character of the text read left outside the question
    size_t covered = 0;    // characters of the text read the question was aligned with
    double gramScore = 0;  // weight of the characters and pairs shared
};

class QuestionMatcher {
public:
    explicit QuestionMatcher(const QuestionTexts& texts) : texts_(texts) { }

    // The questions found in the text read, best first: at most maxResults,
    // each scoring at least minScore (or a clear leader, see
    // MinLeadingScore). Ranked by score less UncoveredCost for each
    // character of the text read left outside the question's stretch, then
    // the one covering more of the text read (of two questions found whole,
    // the longer), then the one sharing more rare characters, then the
    // bank's order.
    std::vector<QuestionMatch> Match(std::span<const ReadChar> read, size_t maxResults,
                                     double minScore = MinMatchScore) const;
    // The same for GBK text read without alternatives.
    std::vector<QuestionMatch> Match(std::string_view recognizedGbk, size_t maxResults,
                                     double minScore = MinMatchScore) const;

private:
    const QuestionTexts& texts_;
};

}  // namespace ql::ocr
