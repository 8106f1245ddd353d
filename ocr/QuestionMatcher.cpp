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
    if (read.empty() || maxResults == 0)
        return {};
    struct Ranked {
        QuestionMatch match;
        double rank;
    };
    std::vector<Ranked> aligned;
    for (const GramCandidate& candidate : RankByGrams(read, texts_, std::max(RerankCount, maxResults))) {
        const std::vector<MatchChar> question = MatchCharsOf(texts_.Question(candidate.index));
        if (question.empty())
            continue;
        const Stretch stretch = BestStretch(question, read);
        const double m = static_cast<double>(question.size());
        const double score = 1.0 - stretch.distance / m;
        const size_t covered = stretch.end - stretch.begin;
        const double rank = score - UncoveredCost * static_cast<double>(read.size() - covered) / m;
        aligned.push_back({{candidate.index, score, covered, candidate.weight}, rank});
    }
    std::sort(aligned.begin(), aligned.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.match.covered != b.match.covered)
            return a.match.covered > b.match.covered;
        if (a.match.gramScore != b.match.gramScore)
            return a.match.gramScore > b.match.gramScore;
        return a.match.index < b.match.index;
    });
    std::vector<QuestionMatch> ranked;
    for (const Ranked& r : aligned)
        if (r.match.score >= minScore)
            ranked.push_back(r.match);
    if (ranked.empty() && !aligned.empty() && aligned[0].match.score >= MinLeadingScore) {
        const double best = aligned[0].match.score;
        const bool leads = std::all_of(aligned.begin() + 1, aligned.end(),
                                       [&](const Ranked& r) { return r.match.score <= best - LeadMargin; });
        if (leads)
            ranked.push_back(aligned[0].match);
    }
    if (ranked.size() > maxResults)
        ranked.resize(maxResults);
    return ranked;
}

}  // namespace ql::ocr
