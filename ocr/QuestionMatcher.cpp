// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/QuestionMatcher.h"

#include "ocr/GramRanking.h"

#include <algorithm>

namespace ql::ocr {

std::vector<QuestionMatch> QuestionMatcher::Match(std::string_view recognizedGbk, size_t maxResults,
                                                  double minScore) const
{
    return Match(ReadCharsOf(recognizedGbk), maxResults, minScore);
}

std::vector<QuestionMatch> QuestionMatcher::Match(std::span<const ReadChar> read, size_t maxResults,
                                                  double minScore) const
{
    // Empty text read or no results wanted returns an empty list before any ranking is done.
    if (read.empty() || maxResults == 0)
        return {};
    std::vector<QuestionMatch> aligned;
    // At least RerankCount candidates are aligned even when fewer results are wanted, so a
    // question the gram ranking put lower can still come first on alignment.
    for (const GramCandidate& candidate : RankByGrams(read, texts_, std::max(RerankCount, maxResults))) {
        const std::vector<MatchChar> question = MatchCharsOf(texts_.Question(candidate.index));
        if (question.empty())
            continue;
        const Stretch stretch = BestStretch(question, read);
        const double m = static_cast<double>(question.size());
        const double score = 1.0 - stretch.distance / m;
        const size_t covered = stretch.end - stretch.begin;
        // Example: a 10-character question aligned at edit distance 2 scores 0.8; if the text read
        // has 14 characters and the stretch covers 10, rank is 0.8 - 0.5 * 4 / 10 = 0.6.
        const double rank = score - UncoveredCost * static_cast<double>(read.size() - covered) / m;
        aligned.push_back({candidate.index, score, rank, covered, candidate.weight});
    }
    std::sort(aligned.begin(), aligned.end(), [](const QuestionMatch& a, const QuestionMatch& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.covered != b.covered)
            return a.covered > b.covered;
        if (a.gramScore != b.gramScore)
            return a.gramScore > b.gramScore;
        return a.index < b.index;
    });
    std::vector<QuestionMatch> ranked;
    for (const QuestionMatch& m : aligned)
        if (m.score >= minScore)
            ranked.push_back(m);
    // Only when nothing reached minScore: the top question is kept when its score is at least
    // MinLeadingScore and every other candidate's rank is at least LeadMargin below its rank. With
    // a single candidate the all_of range is empty, so it is kept.
    if (ranked.empty() && !aligned.empty() && aligned[0].score >= MinLeadingScore) {
        const double best = aligned[0].rank;
        const bool leads = std::all_of(aligned.begin() + 1, aligned.end(),
                                       [&](const QuestionMatch& m) { return m.rank <= best - LeadMargin; });
        if (leads)
            ranked.push_back(aligned[0]);
    }
    // The cut to maxResults comes after filtering, so it only drops questions that passed.
    if (ranked.size() > maxResults)
        ranked.resize(maxResults);
    return ranked;
}

}  // namespace ql::ocr
