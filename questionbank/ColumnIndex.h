// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An index over one ColumnText that narrows a LIKE search to candidate rows:
// for every gram (a run of 1 to MaxGram characters, as GbkLikeMatch reads the
// text: GBK characters, ASCII letters folded to upper case), the rows that
// hold it, in row order. A row matching a pattern holds every run of literal
// characters of the pattern, so it is in the list of each gram of those runs;
// the lists are intersected and each row left is then tested by the caller
// with the same matcher, so the index only ever saves work.
//
// Single characters have a list each; longer grams share lists through a
// hash of the gram into a fixed number of buckets (a shared list only lets
// more candidates through). A list is the gaps between its rows as variable
// length numbers, in blocks of BlockEntries with a table of where each block
// starts, so a long list can be skipped through.
//
// The index may come from a file: every read is bounded by the sizes given,
// so a damaged index gives wrong candidates at worst, never a read outside.

#include "questionbank/QuestionColumns.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ql {

// Characters as numbers: a byte b alone is b (a-z as A-Z), a two-byte GBK
// character lead, trail is 256 + (lead - 0x81) * 192 + (trail - 0x40).
inline constexpr uint32_t GbkCharIdCount = 256 + 126 * 192;

// The ids of the characters of text, as GbkLikeMatch divides it.
void GbkCharIds(std::string_view text, std::vector<uint16_t>& ids);

// The buckets (list numbers) that every row matching likePattern is listed
// under, in an index of grams up to maxGram characters and hashBuckets
// buckets for grams of two characters or more: for each run of literal
// characters, its grams of min(run length, maxGram) characters. Nothing when
// the pattern has no literal character (wildcards alone: the index cannot
// narrow it).
std::optional<std::vector<uint32_t>> PatternBuckets(std::string_view likePattern, uint32_t maxGram,
                                                    uint32_t hashBuckets);

// Where a list lies in the postings, and how many rows it holds.
struct IndexListEntry {
    uint64_t offset = 0;
    uint32_t count = 0;
    uint32_t bytes = 0;
};

// The index as it lies in memory (its own or a mapped file's).
struct ColumnIndex {
    uint32_t maxGram = 0;                   // 0: no index
    uint32_t hashBuckets = 0;               // a power of two
    const IndexListEntry* lists = nullptr;  // GbkCharIdCount + hashBuckets
    const uint8_t* postings = nullptr;
    uint64_t postingBytes = 0;
    // Each row's number of characters, 255 for 255 or more: a pattern of
    // wildcards alone ("%" and "_") is a least number of characters.
    const uint8_t* charCounts = nullptr;

    bool Present() const { return maxGram != 0 && lists != nullptr; }
    uint64_t ListCount() const { return uint64_t{GbkCharIdCount} + hashBuckets; }
};

// An index built in memory, to be written out or used as it is.
struct BuiltIndex {
    std::vector<IndexListEntry> lists;
    std::vector<uint8_t> postings;
    std::vector<uint8_t> charCounts;
    uint32_t maxGram = 0, hashBuckets = 0;
    ColumnIndex View() const
    {
        return {maxGram, hashBuckets, lists.data(), postings.data(), postings.size(), charCounts.data()};
    }
};

inline constexpr uint32_t IndexBlockEntries = 128;

// The index of column over grams of 1..maxGram characters (maxGram 1 to 4),
// longer grams hashed into hashBuckets (a power of two) lists.
BuiltIndex BuildColumnIndex(const ColumnText& column, uint32_t maxGram, uint32_t hashBuckets);

// Rows (in order) that match likePattern, at most limit of them: each
// candidate is tested with GbkLikeMatch. A pattern of wildcards alone between
// a leading and a trailing "%" is answered from the rows' numbers of
// characters. Nothing when the index cannot narrow the pattern.
std::optional<std::vector<size_t>> FindIndexedRows(const ColumnText& column, const ColumnIndex& index,
                                                   std::string_view likePattern, size_t limit);

}  // namespace ql
