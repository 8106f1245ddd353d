// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/ColumnIndex.h"

#include "platform/GbkChar.h"
#include "questionbank/GbkLike.h"

#include <algorithm>
#include <cstring>

namespace ql {
namespace {

// Each skip entry is two 32-bit values: the first row of a block (the gap base its first gap
// counts from) and where that block's gaps start, counted from the end of the skip table.
constexpr uint32_t SkipEntryBytes = 8;  // the block's first base and its offset in the data

// A two-byte character gets 256 + (lead − 0x81) × 192 + (trail − 0x40), so 0x81 0x40 gives 256. A
// single byte keeps its value, except that ASCII lowercase folds to uppercase ('a', 0x61, gives
// 0x41), so a letter's case does not change its list.
uint16_t CharId(const unsigned char* p, size_t length)
{
    if (length == 2)
        return static_cast<uint16_t>(256 + (p[0] - 0x81) * 192 + (p[1] - 0x40));
    const unsigned char b = p[0];
    return static_cast<uint16_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
}

// The fewest bits whose power of two reaches the bucket count: 1,000 buckets give 10 bits, and 0
// or 1 bucket gives 0.
int BucketBits(uint32_t buckets)
{
    int bits = 0;
    while ((uint64_t{1} << bits) < buckets)
        ++bits;
    return bits;
}

// The list of a gram of n >= 2 ids.
uint32_t HashedList(const uint16_t* ids, uint32_t n, int bits)
{
    // The key starts at the gram's length, so grams of different lengths mix differently. A
    // multiplicative hash is applied, and its top bits pick the bucket. Hashed lists come after
    // the one list per character id.
    uint64_t key = n;
    for (uint32_t i = 0; i < n; ++i)
        key = key * GbkCharIdCount + ids[i];
    const uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    // With 0 bits a shift by 64 would be undefined, so everything goes to the first hashed list.
    return GbkCharIdCount + (bits == 0 ? 0 : static_cast<uint32_t>(hash >> (64 - bits)));
}

// Calls f(list) for every gram of the ids (a row's characters).
template <class F>
void ForEachGram(const std::vector<uint16_t>& ids, uint32_t maxGram, int bits, F&& f)
{
    // For each position, the single character comes first, then each longer gram starting there,
    // up to maxGram. With "ABC" and maxGram 3 that is A, AB, ABC, B, BC, C. A row can name the
    // same list more than once, so callers drop repeats.
    for (size_t i = 0; i < ids.size(); ++i) {
        f(uint32_t{ids[i]});
        for (uint32_t n = 2; n <= maxGram && i + n <= ids.size(); ++n)
            f(HashedList(ids.data() + i, n, bits));
    }
}

// Seven bits per byte: 127 takes 1 byte and 300 takes 2. This must agree with PutVarint, because
// the first pass of BuildColumnIndex sizes lists with it.
uint32_t VarintBytes(uint64_t value)
{
    uint32_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

// Low seven bits first, with the high bit set on every byte but the last: 300 is written as 0xAC
// 0x02.
uint8_t* PutVarint(uint8_t* out, uint64_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

uint32_t BlockCount(uint32_t count) { return (count + IndexBlockEntries - 1) / IndexBlockEntries; }
uint32_t SkipTableBytes(uint32_t count)
{
    const uint32_t blocks = BlockCount(count);
    // A list of one block has no skip table, and its reading starts from base 0 at the data.
    return blocks > 1 ? blocks * SkipEntryBytes : 0;
}

bool RowMatches(const ColumnText& column, size_t row, std::string_view pattern)
{
    // A null row never matches, whatever the pattern.
    return !column.IsNull(row) && GbkLikeMatch(pattern, column.Row(row));
}

// Walks one list; every read stays inside the list's bytes.
class ListCursor {
public:
    // A list number or extent outside the postings leaves count_ at 0, so the cursor reads as an
    // empty list. The bounds test is written as a subtraction so that offset + bytes cannot
    // overflow.
    ListCursor(const ColumnIndex& index, uint32_t list)
    {
        if (list >= index.ListCount())
            return;
        const IndexListEntry entry = index.lists[list];
        if (entry.offset > index.postingBytes || entry.bytes > index.postingBytes - entry.offset)
            return;
        const uint32_t skipBytes = SkipTableBytes(entry.count);
        if (skipBytes > entry.bytes)
            return;
        skips_ = index.postings + entry.offset;
        blocks_ = skipBytes ? BlockCount(entry.count) : 1;
        data_ = skips_ + skipBytes;
        p_ = data_;
        end_ = skips_ + entry.bytes;
        count_ = entry.count;
    }

    uint32_t Count() const { return count_; }
    uint64_t Row() const { return row_; }

    // Each gap is the distance from the row after the previous one, so rows 3, 4, 10 are stored as
    // 3, 0, 5.
    bool Next()
    {
        if (taken_ >= count_)
            return false;
        uint64_t gap = 0;
        for (int shift = 0;; shift += 7) {
            // A varint that runs past the list, or over six bytes, cuts the list short. Setting
            // count_ makes every later Next fail too.
            if (p_ >= end_ || shift > 35) {
                count_ = taken_;  // damaged: the list ends here
                return false;
            }
            const uint8_t b = *p_++;
            gap |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80))
                break;
        }
        row_ = base_ + gap;
        base_ = row_ + 1;
        ++taken_;
        return true;
    }

    // To the first row at or after target; false when there is none.
    bool SkipTo(uint64_t target)
    {
        // The cursor never moves back: a row already at or past target stands.
        if (taken_ > 0 && row_ >= target)
            return true;
        if (blocks_ > 1) {
            // taken_ gives the block of the next entry to read. The cursor advances while the next
            // block starts at or before target, and jumps only forward, resetting base, position
            // and the count taken to that block's start.
            uint32_t block = taken_ / IndexBlockEntries;
            const uint32_t from = block;
            while (block + 1 < blocks_ && SkipBase(block + 1) <= target)
                ++block;
            if (block != from) {
                uint32_t offset;
                std::memcpy(&offset, skips_ + block * SkipEntryBytes + 4, sizeof offset);
                // An offset past the data is treated as a damaged list, as in Next.
                if (offset > static_cast<size_t>(end_ - data_)) {
                    count_ = taken_;
                    return false;
                }
                base_ = SkipBase(block);
                p_ = data_ + offset;
                taken_ = block * IndexBlockEntries;
            }
        }
        while (Next())
            if (row_ >= target)
                return true;
        return false;
    }

private:
    uint64_t SkipBase(uint32_t block) const
    {
        uint32_t base;
        std::memcpy(&base, skips_ + block * SkipEntryBytes, sizeof base);
        return base;
    }

    const uint8_t* skips_ = nullptr;
    const uint8_t* data_ = nullptr;
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint32_t blocks_ = 0, count_ = 0, taken_ = 0;
    uint64_t base_ = 0, row_ = 0;
};

// A pattern of "%" and "_" alone that begins and ends with "%" matches a
// text of at least as many characters as it has "_".
std::optional<std::vector<size_t>> WildcardRows(const ColumnText& column, const ColumnIndex& index,
                                                std::string_view pattern, size_t limit)
{
    // Used when the pattern has no literal character. Character counts saturate at 255, so a count
    // of 255 means "255 or more", and only then is the matcher run. Below that, a count of at
    // least the number of "_" is enough. Null rows have count 0, so they are passed over early
    // unless no "_" is required.
    if (!index.charCounts || pattern.size() < 1 || pattern.front() != '%' || pattern.back() != '%')
        return std::nullopt;
    const size_t least = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '_'));
    std::vector<size_t> rows;
    for (size_t row = 0; row < column.RowCount() && rows.size() < limit; ++row) {
        const uint8_t count = index.charCounts[row];
        if (count < least && count < 255)
            continue;
        if (column.IsNull(row) || (count == 255 ? !GbkLikeMatch(pattern, column.Row(row)) : count < least))
            continue;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// ids is cleared and reused, so callers can keep one vector across rows.
void GbkCharIds(std::string_view text, std::vector<uint16_t>& ids)
{
    ids.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t length = GbkCharLength(p, i, text.size());
        ids.push_back(CharId(p + i, length));
        i += length;
    }
}

// The pattern is split at "%" and "_" into runs of literal characters. A run gives every gram of
// min(run length, maxGram) characters: with maxGram 3, "%ABCD%" gives ABC and BCD, and "%A_B%"
// gives A and B. The result is sorted and free of repeats. It is empty of value (nothing returned)
// when there is no literal or maxGram is 0.
std::optional<std::vector<uint32_t>> PatternBuckets(std::string_view likePattern, uint32_t maxGram,
                                                    uint32_t hashBuckets)
{
    const int bits = BucketBits(hashBuckets);
    std::vector<uint32_t> lists;
    std::vector<uint16_t> run;
    bool literal = false;
    const auto endRun = [&] {
        if (run.size() == 1) {
            lists.push_back(run[0]);
        } else if (!run.empty()) {
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(run.size()), maxGram);
            for (size_t i = 0; i + n <= run.size(); ++i)
                lists.push_back(n == 1 ? uint32_t{run[i]} : HashedList(run.data() + i, n, bits));
        }
        run.clear();
    };
    const auto* p = reinterpret_cast<const unsigned char*>(likePattern.data());
    for (size_t i = 0; i < likePattern.size();) {
        const size_t length = GbkCharLength(p, i, likePattern.size());
        if (length == 1 && (p[i] == '%' || p[i] == '_')) {
            endRun();
        } else {
            run.push_back(CharId(p + i, length));
            literal = true;
        }
        i += length;
    }
    endRun();
    if (!literal || maxGram == 0)
        return std::nullopt;
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    return lists;
}

// Two passes over the same grams. The first counts each list's rows and gap bytes. Lists are then
// laid out with a skip table followed by varint gaps, and the second pass writes them. Both passes
// must produce identical grams or the sizes will not match.
BuiltIndex BuildColumnIndex(const ColumnText& column, uint32_t maxGram, uint32_t hashBuckets)
{
    BuiltIndex index;
    index.maxGram = maxGram;
    index.hashBuckets = hashBuckets;
    const int bits = BucketBits(hashBuckets);
    const size_t listCount = size_t{GbkCharIdCount} + hashBuckets;

    // Per list: the row after the last one listed, the rows listed, and the
    // bytes of their gaps (then, while writing, where the next gap goes).
    struct State {
        uint32_t nextBase = 0;
        uint32_t count = 0;
        uint64_t bytes = 0;
    };
    std::vector<State> state(listCount);
    std::vector<uint16_t> ids;
    const auto rows = static_cast<uint32_t>(column.RowCount());
    index.charCounts.assign(rows, 0);
    for (uint32_t row = 0; row < rows; ++row) {
        if (column.IsNull(row))
            continue;
        GbkCharIds(column.Row(row), ids);
        index.charCounts[row] = static_cast<uint8_t>(std::min<size_t>(ids.size(), 255));
        ForEachGram(ids, maxGram, bits, [&](uint32_t list) {
            State& s = state[list];
            // nextBase equal to row + 1 means this row is the list's last entry, so a gram
            // repeated within a row is listed once.
            if (s.count > 0 && s.nextBase == row + 1)
                return;  // listed for this row already
            s.bytes += VarintBytes(row - s.nextBase);
            s.nextBase = row + 1;
            ++s.count;
        });
    }

    index.lists.resize(listCount);
    uint64_t at = 0;
    for (size_t list = 0; list < listCount; ++list) {
        State& s = state[list];
        if (s.count == 0)
            continue;
        // Each list starts on a multiple of 4 bytes.
        at = (at + 3) & ~uint64_t{3};
        const uint64_t bytes = SkipTableBytes(s.count) + s.bytes;
        index.lists[list] = {at, s.count, static_cast<uint32_t>(bytes)};
        at += bytes;
        // For the second pass, bytes becomes the absolute write position, just past the list's
        // skip table, while the count and base restart at 0.
        s = {0, 0, index.lists[list].offset + SkipTableBytes(s.count)};  // now: where the data goes
    }
    index.postings.assign(at, 0);

    for (uint32_t row = 0; row < rows; ++row) {
        if (column.IsNull(row))
            continue;
        GbkCharIds(column.Row(row), ids);
        ForEachGram(ids, maxGram, bits, [&](uint32_t list) {
            State& s = state[list];
            if (s.count > 0 && s.nextBase == row + 1)
                return;
            const IndexListEntry& entry = index.lists[list];
            // At each block's first row, when the list has several blocks, its skip entry records
            // the base and the data offset that SkipTo restores.
            if (s.count % IndexBlockEntries == 0 && BlockCount(entry.count) > 1) {
                const uint32_t skip[2] = {s.nextBase,
                                          static_cast<uint32_t>(s.bytes - entry.offset - SkipTableBytes(entry.count))};
                std::memcpy(index.postings.data() + entry.offset + (s.count / IndexBlockEntries) * SkipEntryBytes, skip,
                            sizeof skip);
            }
            uint8_t* out = PutVarint(index.postings.data() + s.bytes, row - s.nextBase);
            s.bytes = static_cast<uint64_t>(out - index.postings.data());
            s.nextBase = row + 1;
            ++s.count;
        });
    }
    return index;
}

// Candidate rows come from intersecting up to four lists. Each candidate is then confirmed by
// GbkLikeMatch, because hashed grams collide and lists ignore character positions. Rows come out
// ascending, at most limit of them. Nothing is returned when there is no index.
std::optional<std::vector<size_t>> FindIndexedRows(const ColumnText& column, const ColumnIndex& index,
                                                   std::string_view likePattern, size_t limit)
{
    if (!index.Present())
        return std::nullopt;
    const auto lists = PatternBuckets(likePattern, index.maxGram, index.hashBuckets);
    if (!lists)
        return WildcardRows(column, index, likePattern, limit);
    std::vector<size_t> rows;
    if (limit == 0)
        return rows;
    std::vector<ListCursor> cursors;
    for (uint32_t list : *lists) {
        cursors.emplace_back(index, list);
        // An empty list means no row holds that gram, so nothing can match.
        if (cursors.back().Count() == 0)
            return rows;
    }
    // The shortest lists narrow the most; the matcher decides the rest.
    std::sort(cursors.begin(), cursors.end(),
              [](const ListCursor& a, const ListCursor& b) { return a.Count() < b.Count(); });
    constexpr size_t MaxLists = 4;
    if (cursors.size() > MaxLists)
        cursors.erase(cursors.begin() + MaxLists, cursors.end());

    ListCursor& lead = cursors[0];
    if (!lead.Next())
        return rows;
    // Leapfrogging: the lead proposes a row, and each other cursor skips to it. If one lands past
    // it, the lead skips there and the proposal restarts.
    for (;;) {
        uint64_t candidate = lead.Row();
        bool agreed = true;
        for (size_t i = 1; i < cursors.size(); ++i) {
            if (!cursors[i].SkipTo(candidate))
                return rows;
            if (cursors[i].Row() > candidate) {
                if (!lead.SkipTo(cursors[i].Row()))
                    return rows;
                agreed = false;
                break;
            }
        }
        if (!agreed)
            continue;
        // A row past the column can only come from a damaged list.
        if (candidate >= column.RowCount())
            return rows;  // a damaged list
        if (RowMatches(column, static_cast<size_t>(candidate), likePattern)) {
            rows.push_back(static_cast<size_t>(candidate));
            if (rows.size() == limit)
                return rows;
        }
        if (!lead.Next())
            return rows;
    }
}

}  // namespace ql
