#include "ocr/QuestionMatcher.h"

#include "platform/GbkChar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <queue>

namespace ql::ocr {
namespace {

constexpr unsigned char FullWidthLead = 0xA3;  // GBK row of full-width ASCII
constexpr unsigned char SymbolLeadFirst = 0xA1;
constexpr unsigned char SymbolLeadLast = 0xA9;  // GBK rows of punctuation and symbols
// At most this many distinct characters, and as many distinct pairs, of the
// text read take part: a mask bit each. Questions are far shorter.
constexpr size_t MaxGrams = 64;
constexpr int NoSlot = -1;

// Match characters of the one-byte characters: letters upper-cased, digits,
// 0 for everything else (left out).
constexpr std::array<MatchChar, 256> AsciiMatchChars = [] {
    std::array<MatchChar, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<MatchChar>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = table[c + ('a' - 'A')] = static_cast<MatchChar>(c);
    return table;
}();

// The match character of a two-byte GBK character, or 0 when it is left out.
MatchChar WideMatchChar(unsigned char lead, unsigned char trail)
{
    if (lead == FullWidthLead)  // full-width ASCII sits at A3A1..A3FE in ASCII's order
        return trail >= 0x80 ? AsciiMatchChars[trail - 0x80] : 0;
    if (lead >= SymbolLeadFirst && lead <= SymbolLeadLast)
        return 0;
    return static_cast<MatchChar>(lead << 8 | trail);
}

// Calls visit(MatchChar) for each match character of the GBK text, in order.
// Runs over every question of the bank for each picture: kept tight.
template <typename Visit>
void ForEachMatchChar(std::string_view gbk, Visit&& visit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const auto* const end = p + gbk.size();
    while (p < end) {
        MatchChar m;
        if (!IsGbkLeadByte(*p)) {
            m = AsciiMatchChars[*p];
            ++p;
        } else if (p + 1 < end && IsGbkTrailByte(p[1])) {
            m = WideMatchChar(p[0], p[1]);
            p += 2;
        } else {
            m = 0;  // a lone lead byte is no character
            ++p;
        }
        if (m)
            visit(m);
    }
}

std::uint32_t PairKey(MatchChar first, MatchChar second) { return std::uint32_t{first} << 16 | second; }

// The grams of the text read, each with its mask bit.
struct QueryGrams {
    std::vector<std::int8_t> singleSlot = std::vector<std::int8_t>(1 << 16, NoSlot);  // bit of each character
    // One bit per character: in the text read or not. 8 KiB stay in the
    // nearest cache while the bank is scanned; most characters stop here.
    std::array<std::uint64_t, (1 << 16) / 64> present{};
    std::vector<std::uint32_t> pairs;                                  // sorted pair keys; bit = position
    size_t singles = 0;

    explicit QueryGrams(const std::vector<MatchChar>& chars)
    {
        for (size_t k = 0; k < chars.size(); ++k) {
            if (singleSlot[chars[k]] == NoSlot && singles < MaxGrams) {
                singleSlot[chars[k]] = static_cast<std::int8_t>(singles++);
                present[chars[k] >> 6] |= std::uint64_t{1} << (chars[k] & 63);
            }
            if (k > 0)
                pairs.push_back(PairKey(chars[k - 1], chars[k]));
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        if (pairs.size() > MaxGrams)
            pairs.resize(MaxGrams);
    }

    int SlotOf(MatchChar c) const
    {
        return (present[c >> 6] >> (c & 63)) & 1 ? singleSlot[c] : NoSlot;
    }

    int PairSlot(std::uint32_t key) const
    {
        const auto it = std::lower_bound(pairs.begin(), pairs.end(), key);
        return it != pairs.end() && *it == key ? static_cast<int>(it - pairs.begin()) : NoSlot;
    }
};

struct GramMasks {
    std::uint64_t singles = 0;
    std::uint64_t pairs = 0;
};

GramMasks MasksOf(std::string_view question, const QueryGrams& grams)
{
    GramMasks masks;
    MatchChar previous = 0;
    bool previousInQuery = false;
    ForEachMatchChar(question, [&](MatchChar c) {
        const int slot = grams.SlotOf(c);
        if (slot != NoSlot) {
            masks.singles |= std::uint64_t{1} << slot;
            if (previousInQuery) {
                const int pair = grams.PairSlot(PairKey(previous, c));
                if (pair != NoSlot)
                    masks.pairs |= std::uint64_t{1} << pair;
            }
        }
        previous = c;
        previousInQuery = slot != NoSlot;
    });
    return masks;
}

void CountBits(std::uint64_t mask, std::array<std::uint32_t, MaxGrams>& counts)
{
    for (; mask; mask &= mask - 1)
        ++counts[std::countr_zero(mask)];
}

double WeightOf(std::uint64_t mask, const std::array<double, MaxGrams>& weights)
{
    double sum = 0;
    for (; mask; mask &= mask - 1)
        sum += weights[std::countr_zero(mask)];
    return sum;
}

// Rarity weight: a gram in few questions tells much, one in all of them nothing.
std::array<double, MaxGrams> Weights(const std::array<std::uint32_t, MaxGrams>& counts, size_t questions)
{
    std::array<double, MaxGrams> w{};
    for (size_t k = 0; k < MaxGrams; ++k)
        w[k] = counts[k] ? std::log((questions + 1.0) / counts[k]) : 0.0;
    return w;
}

}  // namespace

std::vector<MatchChar> MatchCharsOf(std::string_view gbk)
{
    std::vector<MatchChar> out;
    ForEachMatchChar(gbk, [&](MatchChar c) { out.push_back(c); });
    return out;
}

double EditSimilarity(const std::vector<MatchChar>& a, const std::vector<MatchChar>& b)
{
    const size_t longer = std::max(a.size(), b.size());
    if (longer == 0)
        return 1.0;
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return 1.0 - static_cast<double>(row[b.size()]) / longer;
}

std::vector<QuestionMatch> QuestionMatcher::Match(std::string_view recognizedGbk, size_t maxResults,
                                                  double minScore) const
{
    const std::vector<MatchChar> read = MatchCharsOf(recognizedGbk);
    const size_t count = texts_.Count();
    if (read.empty() || count == 0 || maxResults == 0)
        return {};
    const QueryGrams grams(read);

    // One pass: which grams each question holds, and in how many questions each gram is.
    std::vector<GramMasks> masks(count);
    std::array<std::uint32_t, MaxGrams> singleCounts{};
    std::array<std::uint32_t, MaxGrams> pairCounts{};
    for (size_t i = 0; i < count; ++i) {
        masks[i] = MasksOf(texts_.Question(i), grams);
        CountBits(masks[i].singles, singleCounts);
        CountBits(masks[i].pairs, pairCounts);
    }
    const auto singleWeights = Weights(singleCounts, count);
    const auto pairWeights = Weights(pairCounts, count);

    // The RerankCount best by shared weight; on equal weight the earlier question.
    using Scored = std::pair<double, size_t>;
    auto better = [](const Scored& a, const Scored& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    // Ordered by better, the queue's top is the worst one kept.
    std::priority_queue<Scored, std::vector<Scored>, decltype(better)> best(better);
    for (size_t i = 0; i < count; ++i) {
        if (!masks[i].singles)
            continue;
        const Scored scored{WeightOf(masks[i].singles, singleWeights) + WeightOf(masks[i].pairs, pairWeights), i};
        if (best.size() < RerankCount) {
            best.push(scored);
        } else if (better(scored, best.top())) {
            best.pop();
            best.push(scored);
        }
    }

    std::vector<QuestionMatch> ranked;
    for (; !best.empty(); best.pop()) {
        const auto [weight, index] = best.top();
        const double similarity = EditSimilarity(read, MatchCharsOf(texts_.Question(index)));
        if (similarity >= minScore)
            ranked.push_back({index, similarity, weight});
    }
    std::sort(ranked.begin(), ranked.end(), [](const QuestionMatch& a, const QuestionMatch& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.gramScore != b.gramScore)
            return a.gramScore > b.gramScore;
        return a.index < b.index;
    });
    if (ranked.size() > maxResults)
        ranked.resize(maxResults);
    return ranked;
}

}  // namespace ql::ocr
