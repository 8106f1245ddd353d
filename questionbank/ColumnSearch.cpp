// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/ColumnSearch.h"

#include "platform/GbkChar.h"
#include "questionbank/GbkLike.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ql {
namespace {

constexpr size_t NotFound = static_cast<size_t>(-1);

// Where the longest run of the pattern without "%" and "_" lies; empty when
// the pattern is wildcards alone. The pattern is walked by GBK characters, as
// the matcher reads it: a trail byte that looks like "_" is no wildcard.
std::string_view LongestLiteral(std::string_view pattern)
{
    size_t bestStart = 0, bestLength = 0, runStart = 0;
    for (size_t i = 0; i < pattern.size();) {
        const size_t length = GbkCharLength(pattern, i);
        if (length == 1 && (pattern[i] == '%' || pattern[i] == '_')) {
            if (i - runStart > bestLength) {
                bestStart = runStart;
                bestLength = i - runStart;
            }
            runStart = i + 1;
        }
        i += length;
    }
    if (pattern.size() - runStart > bestLength) {
        bestStart = runStart;
        bestLength = pattern.size() - runStart;
    }
    return pattern.substr(bestStart, bestLength);
}

// A byte compared with a letter matches it in either case: both are OR-ed
// with 0x20 first. That lets a few other bytes through too ("@" for "`"),
// which the matcher then turns away.
struct FoldedByte {
    explicit FoldedByte(unsigned char b)
        : mask(static_cast<unsigned char>(((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ? 0x20 : 0)),
          value(static_cast<unsigned char>(b | mask))
    { }
    bool Matches(unsigned char c) const { return (c | mask) == value; }
    unsigned char mask, value;
};

// The needle with each byte as FoldedByte compares it.
struct FoldedNeedle {
    explicit FoldedNeedle(std::string_view needle) : first(Byte(needle.front())), last(Byte(needle.back()))
    {
        for (char c : needle)
            bytes.emplace_back(Byte(c));
    }
    static FoldedByte Byte(char c) { return FoldedByte(static_cast<unsigned char>(c)); }
    bool At(const unsigned char* text) const
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!bytes[i].Matches(text[i]))
                return false;
        return true;
    }
    size_t Size() const { return bytes.size(); }

    FoldedByte first, last;
    std::vector<FoldedByte> bytes;
};

// The first start in [from, starts) where the needle lies, letters in either
// case. Blocks of starts are sifted by the needle's first and last bytes.
size_t FindNeedle(const unsigned char* text, size_t from, size_t starts, const FoldedNeedle& needle)
{
    size_t i = from;
#if defined(__SSE2__)
    constexpr size_t Width = 16;
    const size_t lastAt = needle.Size() - 1;
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(needle.first.mask));
    const __m128i firstValue = _mm_set1_epi8(static_cast<char>(needle.first.value));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(needle.last.mask));
    const __m128i lastValue = _mm_set1_epi8(static_cast<char>(needle.last.value));
    const auto sift = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + lastAt));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstValue),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), lastValue));
        return static_cast<uint32_t>(_mm_movemask_epi8(both));
    };
    const auto firstWhole = [&](size_t at, uint32_t mask) {
        for (; mask; mask &= mask - 1) {
            const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
            if (needle.At(text + candidate))
                return candidate;
        }
        return NotFound;
    };
    // Two blocks a round: the loads of the second overlap the tests of the first.
    for (; i + 2 * Width <= starts; i += 2 * Width) {
        const uint32_t mask = sift(i) | (sift(i + Width) << Width);
        if (mask)
            if (const size_t found = firstWhole(i, mask); found != NotFound)
                return found;
    }
    for (; i + Width <= starts; i += Width)
        if (const uint32_t mask = sift(i))
            if (const size_t found = firstWhole(i, mask); found != NotFound)
                return found;
#endif
    for (; i < starts; ++i)
        if (needle.At(text + i))
            return i;
    return NotFound;
}

bool RowMatches(const ColumnText& column, size_t row, std::string_view pattern)
{
    return !column.IsNull(row) && GbkLikeMatch(pattern, column.Row(row));
}

}  // namespace

std::vector<size_t> FindMatchingRows(const ColumnText& column, const ColumnIndex& index, std::string_view likePattern,
                                     size_t limit)
{
    if (auto rows = FindIndexedRows(column, index, likePattern, limit))
        return std::move(*rows);
    return FindMatchingRows(column, likePattern, limit);
}

std::vector<size_t> FindMatchingRows(const ColumnText& column, std::string_view likePattern, size_t limit)
{
    std::vector<size_t> rows;
    if (limit == 0)
        return rows;
    const std::string_view needle = LongestLiteral(likePattern);
    if (needle.empty()) {
        // Wildcards alone: a row matches when it has as many characters as
        // the pattern has "_", so a row of fewer bytes is passed over unread.
        size_t least = 0;
        for (size_t i = 0; i < likePattern.size(); i += GbkCharLength(likePattern, i))
            least += likePattern[i] == '_';
        const uint32_t* offsets = column.Offsets();
        for (size_t row = 0; row < column.RowCount(); ++row)
            if (offsets[row + 1] - offsets[row] >= least && RowMatches(column, row, likePattern)) {
                rows.push_back(row);
                if (rows.size() == limit)
                    break;
            }
        return rows;
    }

    const auto* text = reinterpret_cast<const unsigned char*>(column.Bytes());
    const size_t size = column.Size();
    if (needle.size() > size)
        return rows;
    const size_t starts = size - needle.size() + 1;
    const FoldedNeedle folded(needle);
    const uint32_t* offsets = column.Offsets();
    const size_t rowCount = column.RowCount();
    const uint32_t* offsetsEnd = offsets + rowCount + 1;
    // The row only ever moves forward and the scan past the candidate, so a
    // damaged offset (from a file) makes wrong candidates, never a read
    // outside the column or a loop that does not end.
    size_t row = 0;
    for (size_t from = 0; from < starts && row < rowCount;) {
        const size_t candidate = FindNeedle(text, from, starts, folded);
        if (candidate == NotFound)
            break;
        // The row the candidate starts in; the matcher decides that row whole.
        row = static_cast<size_t>(std::upper_bound(offsets + row + 1, offsetsEnd, candidate) - offsets) - 1;
        if (row >= rowCount)
            break;
        if (RowMatches(column, row, likePattern)) {
            rows.push_back(row);
            if (rows.size() == limit)
                break;
        }
        ++row;
        from = std::max<size_t>(candidate + 1, offsets[row]);
    }
    return rows;
}

}  // namespace ql
