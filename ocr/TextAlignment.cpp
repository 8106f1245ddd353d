// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextAlignment.h"

#include <algorithm>

namespace ql::ocr {

namespace {

// Plain texts carry no alternatives: a match costs 0 and any other character costs 1.
double ChangeCost(MatchChar wanted, MatchChar read) { return wanted == read ? 0.0 : 1.0; }
// Example: the pattern wants '日' and '目' was read, with '日' among that character's others; the
// cost is AlternativeCost, 0.5, instead of 1.
double ChangeCost(MatchChar wanted, const ReadChar& read)
{
    return wanted == read.read ? 0.0 : read.IsAlternative(wanted) ? AlternativeCost : 1.0;
}

// One row of cells is reused for every pattern character. Each cell carries the column where its
// stretch began, copied from whichever neighbour it was built from.
template <typename Read>
Stretch BestStretchIn(std::span<const MatchChar> pattern, std::span<const Read> text)
{
    // Edit distance of the pattern's first i characters to the best stretch
    // of text ending at j (Sellers): row i over j, with where that stretch
    // begins. Row 0 is 0 everywhere: the stretch may begin anywhere.
    struct Cell {
        double distance;
        size_t begin;
    };
    // In row 0, cell j is the empty stretch ending at j, so it also begins at j.
    std::vector<Cell> row(text.size() + 1);
    for (size_t j = 0; j <= text.size(); ++j)
        row[j] = {0, j};
    for (size_t i = 1; i <= pattern.size(); ++i) {
        // This saves the previous row's cell j-1 before it is overwritten; it becomes the diagonal
        // for column j.
        Cell diagonal = row[0];
        // With no text taken, all i pattern characters so far are missing.
        row[0] = {static_cast<double>(i), 0};
        for (size_t j = 1; j <= text.size(); ++j) {
            const Cell above = row[j];  // pattern character missing from the text
            Cell best{diagonal.distance + ChangeCost(pattern[i - 1], text[j - 1]), diagonal.begin};
            // A strict < keeps the change or match on a tie, then the missing character, and only
            // then the extra one.
            if (above.distance + 1 < best.distance)
                best = {above.distance + 1, above.begin};
            if (row[j - 1].distance + 1 < best.distance)  // an extra character inside the stretch
                best = {row[j - 1].distance + 1, row[j - 1].begin};
            diagonal = above;
            row[j] = best;
        }
    }
    // Example: pattern "ab" in text "xab" ends with row {2,0},{2,0},{1,1},{0,1}, so the scan
    // returns {0, 1, 3}. Because the test is <=, a later end wins a tie.
    Stretch out{row[0].distance, row[0].begin, 0};
    for (size_t j = 1; j <= text.size(); ++j)
        if (row[j].distance <= out.distance)
            out = {row[j].distance, row[j].begin, j};
    return out;
}

}  // namespace

Stretch BestStretch(std::span<const MatchChar> pattern, std::span<const MatchChar> text)
{
    return BestStretchIn(pattern, text);
}

Stretch BestStretch(std::span<const MatchChar> pattern, std::span<const ReadChar> text)
{
    return BestStretchIn(pattern, text);
}

// The distance never exceeds the pattern's length, since column 0 already costs that much.
// Example: a 4-character pattern with one alternative hit gives 1 - 0.5/4 = 0.875.
double ContainedSimilarity(std::span<const MatchChar> pattern, std::span<const MatchChar> text)
{
    if (pattern.empty())
        return 0.0;
    return 1.0 - BestStretch(pattern, text).distance / static_cast<double>(pattern.size());
}

// This is Levenshtein distance with a single row, each change costing 1. Example: "ab" against "b"
// has distance 1 and longer 2, so the result is 0.5.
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

}  // namespace ql::ocr
