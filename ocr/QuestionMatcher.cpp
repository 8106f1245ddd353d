#include "ocr/QuestionMatcher.h"

#include "ocr/GramRanking.h"

#include <algorithm>

namespace ql::ocr {

std::vector<QuestionMatch> QuestionMatcher::Match(std::string_view recognizedGbk, size_t maxResults,
                                                  double minScore) const
{
    const std::vector<MatchChar> read = MatchCharsOf(recognizedGbk);
    if (read.empty() || maxResults == 0)
        return {};
    std::vector<QuestionMatch> ranked;
    for (const GramCandidate& candidate : RankByGrams(read, texts_, std::max(RerankCount, maxResults))) {
        const std::vector<MatchChar> question = MatchCharsOf(texts_.Question(candidate.index));
        if (question.empty())
            continue;
        const Stretch stretch = BestStretch(question, read);
        const double score = 1.0 - static_cast<double>(stretch.distance) / question.size();
        if (score >= minScore)
            ranked.push_back({candidate.index, score, stretch.end - stretch.begin, candidate.weight});
    }
    std::sort(ranked.begin(), ranked.end(), [](const QuestionMatch& a, const QuestionMatch& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.covered != b.covered)
            return a.covered > b.covered;
        if (a.gramScore != b.gramScore)
            return a.gramScore > b.gramScore;
        return a.index < b.index;
    });
    if (ranked.size() > maxResults)
        ranked.resize(maxResults);
    return ranked;
}

}  // namespace ql::ocr
