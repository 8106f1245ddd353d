// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/AnswerOption.h"

#include "ocr/TextAlignment.h"

#include <algorithm>
#include <utility>

namespace ql::ocr {

std::optional<NamedOption> OptionOfAnswer(const std::vector<MatchChar>& answer,
                                          const std::vector<std::vector<MatchChar>>& options)
{
    if (answer.empty())
        return std::nullopt;
    using Score = std::pair<double, double>;  // held, then similar as a whole
    // The share of the answer that MinOptionChars characters make up: 2/5 = 0.4 for a
    // five-character answer, 1 for a one-character answer.
    const double enoughChars = static_cast<double>(std::min(MinOptionChars, answer.size())) / answer.size();
    std::optional<size_t> best;
    Score bestScore{-1, -1};
    Score second{-1, -1};
    for (size_t k = 0; k < options.size(); ++k) {
        const Score score{ContainedSimilarity(answer, options[k]), EditSimilarity(answer, options[k])};
        // Pairs compare their first members first, so edit similarity only decides between options
        // that hold the answer equally.
        if (score > bestScore) {
            second = bestScore;
            bestScore = score;
            best = k;
        } else if (score > second) {
            second = score;
        }
    }
    // The 1e-9 absorbs rounding in the similarity, and a runner-up equal in both scores leaves the
    // answer unnamed.
    if (!best || bestScore.first < MinOptionScore || bestScore.first < enoughChars - 1e-9 || second == bestScore)
        return std::nullopt;
    return NamedOption{*best, bestScore.first};
}

}  // namespace ql::ocr
