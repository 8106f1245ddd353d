// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of the options a panel shows holds a question's answer, so the
// player is told the letter to pick and not only the answer's text.

#include "ocr/MatchChars.h"

#include <optional>
#include <vector>

namespace ql::ocr {

// Least similarity of the answer to the text of the option it names, as
// ContainedSimilarity: an option read with a character or two wrong is still
// named, one merely sharing a character with a short answer is not.
inline constexpr double MinOptionScore = 0.6;

// The position of the option whose text holds the answer best, or none when
// no option holds it well enough, when two hold it equally well, or when the
// answer has no characters to compare. Of two options holding it equally,
// the one nearer the answer as a whole wins (李白 over 李白的朋友).
std::optional<size_t> OptionOfAnswer(const std::vector<MatchChar>& answer,
                                     const std::vector<std::vector<MatchChar>>& options);

}  // namespace ql::ocr
