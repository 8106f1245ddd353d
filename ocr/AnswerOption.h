// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of the options a panel shows holds a question's answer, so the
// player is told the letter to pick and not only the answer's text.

#include "ocr/MatchChars.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ql::ocr {

// Least similarity of the answer to the text of the option it names, as
// ContainedSimilarity, with at least two of its characters found (or its one
// character): an option read with half its characters wrong is still named
// (Tesseract reads options in brush faces badly), one merely sharing a
// character with a short answer is not.
inline constexpr double MinOptionScore = 0.4;
inline constexpr size_t MinOptionChars = 2;

// A question whose answer is among the options shown (at least
// MinConfirmingScore like one) is all but certainly the one asked: it is
// offered from MinScoreWithOption on (below MinMatchScore), and ranked as if
// OptionBonus more similar than it is, so that of two questions read about
// as well, the one the options answer comes first (and of two equal
// questions of the bank, the one whose answer is shown). An option named
// from less alike text is shown but confirms nothing.
inline constexpr double MinConfirmingScore = 0.5;
inline constexpr double MinScoreWithOption = 0.5;
inline constexpr double OptionBonus = 0.15;

struct NamedOption {
    size_t index = 0;       // position among the options
    double similarity = 0;  // ContainedSimilarity of the answer in its text
};

// The position of the option whose text holds the answer best, or none when
// no option holds it well enough, when two hold it equally well, or when the
// answer has no characters to compare. Of two options holding it equally,
// the one nearer the answer as a whole wins (李白 over 李白的朋友).
std::optional<NamedOption> OptionOfAnswer(const std::vector<MatchChar>& answer,
                                          const std::vector<std::vector<MatchChar>>& options);

}  // namespace ql::ocr
