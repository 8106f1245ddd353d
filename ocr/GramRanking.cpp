// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/GramRanking.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace ql::ocr {
namespace {

// At most this many distinct characters, and as many distinct pairs, of the
// text read take part: a mask bit each. Questions are far shorter.
constexpr size_t MaxGrams = 64;
constexpr int NoSlot = -1;

std::uint32_t PairKey(MatchChar first, MatchChar second) { return std::uint32_t{first} << 16 | second; }

// The grams of the text read, each with its mask bit and the share of its
// rarity weight it counts with. The characters and pairs read take bits
// first, then those made with alternatives, while bits are left.
struct QueryGrams {
    std::vector<std::int8_t> singleSlot = std::vector<std::int8_t>(1 << 16, NoSlot);  // bit of each character
    // One bit per character: in the text read or not. 8 KiB stay in the
    // nearest cache while the bank is scanned; most characters stop here.
    std::array<std::uint64_t, (1 << 16) / 64> present{};
    std::vector<std::pair<std::uint32_t, int>> pairs;  // pair key and bit, sorted by key
    std::array<double, MaxGrams> singleShare{};
    std::array<double, MaxGrams> pairShare{};
    size_t singles = 0;

    explicit QueryGrams(std::span<const ReadChar> chars)
    {
        for (const ReadChar& c : chars)
            AddSingle(c.read, 1.0);
        for (const ReadChar& c : chars)
            for (const MatchChar other : c.others)
                if (other)
                    AddSingle(other, AlternativeGramShare);
        for (size_t k = 1; k < chars.size(); ++k)
            AddPair(PairKey(chars[k - 1].read, chars[k].read), 1.0);
        auto candidates = [](const ReadChar& c) {
            std::array<MatchChar, MaxAlternatives + 1> all{c.read};
            std::copy(c.others.begin(), c.others.end(), all.begin() + 1);
            return all;
        };
        for (size_t k = 1; k < chars.size(); ++k)
            for (const MatchChar first : candidates(chars[k - 1]))
                for (const MatchChar second : candidates(chars[k]))
                    if (first && second)
                        AddPair(PairKey(first, second), AlternativeGramShare);
        std::sort(pairs.begin(), pairs.end());
    }

    void AddSingle(MatchChar c, double share)
    {
        if (singleSlot[c] != NoSlot || singles >= MaxGrams)
            return;
        singleSlot[c] = static_cast<std::int8_t>(singles);
        singleShare[singles++] = share;
        present[c >> 6] |= std::uint64_t{1} << (c & 63);
    }

    // Pairs are added before they are sorted: the first share given stands.
    void AddPair(std::uint32_t key, double share)
    {
        if (pairs.size() >= MaxGrams ||
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; }))
            return;
        pairShare[pairs.size()] = share;
        pairs.emplace_back(key, static_cast<int>(pairs.size()));
    }

    int SlotOf(MatchChar c) const { return (present[c >> 6] >> (c & 63)) & 1 ? singleSlot[c] : NoSlot; }

    int PairSlot(std::uint32_t key) const
    {
        const auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                         [](const auto& p, std::uint32_t k) { return p.first < k; });
        return it != pairs.end() && it->first == key ? it->second : NoSlot;
    }
};

struct GramMasks {
    std::uint64_t singles = 0;
    std::uint64_t pairs = 0;
    bool operator==(const GramMasks&) const = default;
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

// The questions that share the same grams with the text read: how many, and
// the first few of them in the bank's order (a list through Kept).
struct Group {
    GramMasks masks;
    std::uint64_t questions = 0;
    size_t kept = 0;
    std::int64_t firstKept = -1;
    std::int64_t lastKept = -1;
};

struct Kept {
    size_t index;
    std::int64_t next;
};

// Groups by their masks: open addressing over a table of group numbers.
class GroupTable {
public:
    explicit GroupTable(size_t keep) : keep_(keep) { slots_.assign(size_t{1} << bits_, Empty); }

    void Add(const GramMasks& masks, size_t question)
    {
        Group& group = Find(masks);
        ++group.questions;
        if (group.kept < keep_) {
            const auto at = static_cast<std::int64_t>(kept_.size());
            kept_.push_back({question, -1});
            if (group.lastKept >= 0)
                kept_[static_cast<size_t>(group.lastKept)].next = at;
            else
                group.firstKept = at;
            group.lastKept = at;
            ++group.kept;
        }
    }

    const std::vector<Group>& Groups() const { return groups_; }
    const std::vector<Kept>& KeptQuestions() const { return kept_; }

private:
    static constexpr std::uint32_t Empty = UINT32_MAX;

    size_t SlotOf(const GramMasks& masks) const
    {
        const std::uint64_t h = (masks.singles ^ (masks.pairs * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
        return static_cast<size_t>(h >> (64 - bits_));
    }

    Group& Find(const GramMasks& masks)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t s = SlotOf(masks);; s = (s + 1) & mask) {
            if (slots_[s] == Empty) {
                if ((groups_.size() + 1) * 2 > slots_.size()) {
                    Grow();
                    return Find(masks);
                }
                slots_[s] = static_cast<std::uint32_t>(groups_.size());
                groups_.push_back({masks});
                return groups_.back();
            }
            if (groups_[slots_[s]].masks == masks)
                return groups_[slots_[s]];
        }
    }

    void Grow()
    {
        ++bits_;
        slots_.assign(size_t{1} << bits_, Empty);
        const size_t mask = slots_.size() - 1;
        for (size_t g = 0; g < groups_.size(); ++g) {
            size_t s = SlotOf(groups_[g].masks);
            while (slots_[s] != Empty)
                s = (s + 1) & mask;
            slots_[s] = static_cast<std::uint32_t>(g);
        }
    }

    const size_t keep_;
    unsigned bits_ = 10;
    std::vector<std::uint32_t> slots_;
    std::vector<Group> groups_;
    std::vector<Kept> kept_;
};

void AddBits(std::uint64_t mask, std::uint64_t questions, std::array<std::uint64_t, MaxGrams>& counts)
{
    for (; mask; mask &= mask - 1)
        counts[std::countr_zero(mask)] += questions;
}

double WeightOf(std::uint64_t mask, const std::array<double, MaxGrams>& weights)
{
    double sum = 0;
    for (; mask; mask &= mask - 1)
        sum += weights[std::countr_zero(mask)];
    return sum;
}

std::array<double, MaxGrams> Weights(const std::array<std::uint64_t, MaxGrams>& counts,
                                     const std::array<double, MaxGrams>& shares, size_t questions)
{
    std::array<double, MaxGrams> w{};
    for (size_t k = 0; k < MaxGrams; ++k)
        w[k] = counts[k] ? shares[k] * std::log((questions + 1.0) / static_cast<double>(counts[k])) : 0.0;
    return w;
}

}  // namespace

std::vector<GramCandidate> RankByGrams(std::span<const ReadChar> read, const QuestionTexts& texts, size_t count)
{
    const size_t questions = texts.Count();
    if (read.empty() || questions == 0 || count == 0)
        return {};
    const QueryGrams grams(read);
    GroupTable table(count);
    for (size_t i = 0; i < questions; ++i) {
        const GramMasks masks = MasksOf(texts.Question(i), grams);
        if (masks.singles)
            table.Add(masks, i);
    }

    std::array<std::uint64_t, MaxGrams> singleCounts{};
    std::array<std::uint64_t, MaxGrams> pairCounts{};
    for (const Group& g : table.Groups()) {
        AddBits(g.masks.singles, g.questions, singleCounts);
        AddBits(g.masks.pairs, g.questions, pairCounts);
    }
    const auto singleWeights = Weights(singleCounts, grams.singleShare, questions);
    const auto pairWeights = Weights(pairCounts, grams.pairShare, questions);

    struct Scored {
        double weight;
        size_t group;
    };
    std::vector<Scored> groups;
    groups.reserve(table.Groups().size());
    for (size_t g = 0; g < table.Groups().size(); ++g) {
        const GramMasks& m = table.Groups()[g].masks;
        groups.push_back({WeightOf(m.singles, singleWeights) + WeightOf(m.pairs, pairWeights), g});
    }
    std::sort(groups.begin(), groups.end(), [](const Scored& a, const Scored& b) { return a.weight > b.weight; });

    // The best groups' remembered questions, until count are taken and the
    // groups left weigh less than the last one taken.
    std::vector<GramCandidate> out;
    for (size_t k = 0; k < groups.size(); ++k) {
        if (out.size() >= count && groups[k].weight < out.back().weight)
            break;
        const Group& g = table.Groups()[groups[k].group];
        for (std::int64_t at = g.firstKept; at >= 0; at = table.KeptQuestions()[static_cast<size_t>(at)].next)
            out.push_back({table.KeptQuestions()[static_cast<size_t>(at)].index, groups[k].weight});
    }
    std::sort(out.begin(), out.end(), [](const GramCandidate& a, const GramCandidate& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.index < b.index;
    });
    if (out.size() > count)
        out.resize(count);
    return out;
}

}  // namespace ql::ocr
