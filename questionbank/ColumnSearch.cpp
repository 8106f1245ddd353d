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
    {
    }
    bool Matches(unsigned char c) const { return (c | mask) == value; }
    unsigned char mask, value;
};

// The first start in [from, starts) whose byte matches first and whose byte
// length - 1 further on matches last.
size_t FindCandidate(const unsigned char* text, size_t from, size_t starts, size_t length, FoldedByte first,
                     FoldedByte last)
{
    size_t i = from;
#if defined(__SSE2__)
    constexpr size_t Width = 16;
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(first.mask));
    const __m128i firstValue = _mm_set1_epi8(static_cast<char>(first.value));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(last.mask));
    const __m128i lastValue = _mm_set1_epi8(static_cast<char>(last.value));
    const auto hits = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstValue),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), lastValue));
        return static_cast<unsigned>(_mm_movemask_epi8(both));
    };
    // Two blocks a round: the loads of the second overlap the tests of the first.
    for (; i + 2 * Width <= starts; i += 2 * Width) {
        const unsigned low = hits(i), high = hits(i + Width);
        if (low | high) {
            const unsigned mask = low | (high << Width);
            return i + static_cast<size_t>(__builtin_ctz(mask));
        }
    }
    for (; i + Width <= starts; i += Width) {
        if (const unsigned mask = hits(i))
            return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < starts; ++i)
        if (first.Matches(text[i]) && last.Matches(text[i + length - 1]))
            return i;
    return NotFound;
}

bool RowMatches(const ColumnText& column, size_t row, std::string_view pattern)
{
    return !column.IsNull(row) && GbkLikeMatch(pattern, column.Row(row));
}

}  // namespace

std::vector<size_t> FindMatchingRows(const ColumnText& column, std::string_view likePattern, size_t limit)
{
    std::vector<size_t> rows;
    if (limit == 0)
        return rows;
    const std::string_view needle = LongestLiteral(likePattern);
    if (needle.empty()) {
        for (size_t row = 0; row < column.RowCount(); ++row)
            if (RowMatches(column, row, likePattern)) {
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
    const FoldedByte first(static_cast<unsigned char>(needle.front()));
    const FoldedByte last(static_cast<unsigned char>(needle.back()));
    const uint32_t* offsets = column.Offsets();
    const uint32_t* offsetsEnd = offsets + column.RowCount() + 1;
    size_t row = 0;
    for (size_t from = 0; from < starts;) {
        const size_t candidate = FindCandidate(text, from, starts, needle.size(), first, last);
        if (candidate == NotFound)
            break;
        // The row the candidate starts in; the matcher decides that row whole.
        row = static_cast<size_t>(std::upper_bound(offsets + row, offsetsEnd, candidate) - offsets) - 1;
        if (RowMatches(column, row, likePattern)) {
            rows.push_back(row);
            if (rows.size() == limit)
                break;
        }
        ++row;
        from = offsets[row];
    }
    return rows;
}

}  // namespace ql
