#pragma once

// Finds the bank's questions closest to a text read off a picture. OCR gets
// some characters wrong, so a substring search misses; instead every
// question is scored by the characters and character pairs it shares with
// the text read, each weighted by how rare it is in the bank, and the best
// few dozen are ranked again by edit distance to the text.

#include "ocr/QuestionTexts.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ql::ocr {

// Questions ranked again by edit distance after the first scoring.
inline constexpr size_t RerankCount = 40;
// Least similarity (1 - edit distance / longer length) of a question worth
// offering: below it the text read is taken for a question not in the bank.
inline constexpr double MinMatchScore = 0.55;

// A character as the matcher compares it: an ASCII letter (upper case) or
// digit, or a two-byte GBK character as lead * 256 + trail.
using MatchChar = std::uint16_t;

// The characters of GBK text that tell questions apart: Chinese characters,
// letters (full-width ones folded to ASCII, case ignored) and digits.
// Blanks, punctuation and other symbols are left out, since OCR reads them
// least reliably.
std::vector<MatchChar> MatchCharsOf(std::string_view gbk);

// 1 - Levenshtein distance / length of the longer text; 1 for two empty texts.
double EditSimilarity(const std::vector<MatchChar>& a, const std::vector<MatchChar>& b);

struct QuestionMatch {
    size_t index = 0;        // position in the QuestionTexts
    double score = 0;        // EditSimilarity to the text read, 0 to 1
    double gramScore = 0;    // weight of the characters and pairs shared
};

class QuestionMatcher {
public:
    explicit QuestionMatcher(const QuestionTexts& texts) : texts_(texts) {}

    // The questions closest to the GBK text, best first: at most maxResults,
    // each scoring at least minScore. Equal scores keep the bank's order.
    std::vector<QuestionMatch> Match(std::string_view recognizedGbk, size_t maxResults,
                                     double minScore = MinMatchScore) const;

private:
    const QuestionTexts& texts_;
};

}  // namespace ql::ocr
