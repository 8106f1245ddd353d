// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/GbkLike.h"

#include "platform/GbkChar.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"

#include <cstring>

namespace ql {
namespace {

constexpr size_t npos = std::string_view::npos;

// Bytes with a length; the matcher works on unsigned bytes throughout.
struct Span {
    const unsigned char* p;
    size_t n;
};

Span ToSpan(std::string_view s) { return {reinterpret_cast<const unsigned char*>(s.data()), s.size()}; }

// Length (1 or 2) of the character starting at i, which must be a boundary.
inline size_t CharLength(Span s, size_t i) { return GbkCharLength(s.p, i, s.n); }

inline bool IsAsciiLetter(unsigned char c) { return static_cast<unsigned>((c | 0x20) - 'a') < 26u; }
inline unsigned char FoldAscii(unsigned char c)
{
    return static_cast<unsigned>(c - 'a') < 26u ? static_cast<unsigned char>(c - 32) : c;
}

// Matches a wildcard-free-of-"%" segment at text position pos (a boundary).
// Returns the end of the matched text, or npos.
size_t MatchAt(Span seg, Span text, size_t pos)
{
    size_t i = 0;
    while (i < seg.n) {
        if (pos >= text.n)
            return npos;
        const size_t tl = CharLength(text, pos);
        if (seg.p[i] == '_') {
            ++i;
            pos += tl;
            continue;
        }
        const size_t sl = CharLength(seg, i);
        if (sl != tl)
            return npos;
        if (sl == 2) {
            if (seg.p[i] != text.p[pos] || seg.p[i + 1] != text.p[pos + 1])
                return npos;
        } else if (FoldAscii(seg.p[i]) != FoldAscii(text.p[pos])) {
            return npos;
        }
        i += sl;
        pos += tl;
    }
    return pos;
}

// Next position at or after from holding byte b (for a letter: in either case).
size_t FindByte(Span text, size_t from, unsigned char b)
{
    if (from >= text.n)
        return npos;
    if (!IsAsciiLetter(b)) {
        const void* hit = std::memchr(text.p + from, b, text.n - from);
        return hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - text.p) : npos;
    }
    const unsigned char upper = b & 0xDF, lower = b | 0x20;
    for (size_t i = from; i < text.n; ++i)
        if (text.p[i] == upper || text.p[i] == lower)
            return i;
    return npos;
}

// The leftmost match of seg that starts on a character boundary at or after
// from (itself a boundary). Returns the end of that match, or npos. Leftmost
// is always right for a segment between two "%": a later start only leaves
// less text for the rest of the pattern.
size_t FindLeftmost(Span seg, Span text, size_t from)
{
    if (seg.p[0] == '_') {
        for (size_t pos = from; pos < text.n; pos += CharLength(text, pos)) {
            const size_t end = MatchAt(seg, text, pos);
            if (end != npos)
                return end;
        }
        return npos;
    }
    // Candidates come from a byte scan; only a candidate that matches is then
    // checked to be a boundary (not a trail byte), by walking forward from the
    // last known boundary. The walk never goes back, so it costs one pass.
    size_t boundary = from;
    size_t searchFrom = from;
    for (;;) {
        const size_t candidate = FindByte(text, searchFrom, seg.p[0]);
        if (candidate == npos)
            return npos;
        const size_t end = MatchAt(seg, text, candidate);
        if (end == npos) {
            searchFrom = candidate + 1;
            continue;
        }
        while (boundary < candidate)
            boundary += CharLength(text, boundary);
        if (boundary == candidate)
            return end;
        searchFrom = boundary;
    }
}

size_t CountChars(Span s, size_t from)
{
    size_t count = 0;
    for (size_t i = from; i < s.n; i += CharLength(s, i))
        ++count;
    return count;
}

// The last segment must end exactly at the end of the text. It matches a
// fixed number of characters, so only one boundary can be its start.
bool MatchSuffix(Span seg, Span text, size_t from)
{
    const size_t need = CountChars(seg, 0);
    const size_t have = CountChars(text, from);
    if (have < need)
        return false;
    size_t pos = from;
    for (size_t skip = have - need; skip > 0; --skip)
        pos += CharLength(text, pos);
    return MatchAt(seg, text, pos) == text.n;
}

// Position of the next "%" character at or after i (a boundary), or npos.
size_t FindPercent(Span pattern, size_t i)
{
    while (i < pattern.n) {
        if (pattern.p[i] == '%')
            return i;
        i += CharLength(pattern, i);
    }
    return npos;
}

// like(X, Y) in SQL is "Y LIKE X": the pattern comes first.
void GbkLikeFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv)
{
    using namespace sqlite3api;
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view p(reinterpret_cast<const char*>(pattern), static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    const std::string_view t(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(argv[1])));
    sqlite3_result_int(context, GbkLikeMatch(p, t) ? 1 : 0);
}

}  // namespace

bool GbkLikeMatch(std::string_view patternText, std::string_view textBytes)
{
    const Span pattern = ToSpan(patternText);
    const Span text = ToSpan(textBytes);

    size_t percent = FindPercent(pattern, 0);
    if (percent == npos)
        return MatchAt(pattern, text, 0) == text.n;

    size_t pos = 0;
    if (percent > 0) {
        pos = MatchAt({pattern.p, percent}, text, 0);
        if (pos == npos)
            return false;
    }
    for (;;) {
        const size_t start = percent + 1;
        percent = FindPercent(pattern, start);
        if (percent == npos)
            return start == pattern.n || MatchSuffix({pattern.p + start, pattern.n - start}, text, pos);
        if (percent > start) {
            pos = FindLeftmost({pattern.p + start, percent - start}, text, pos);
            if (pos == npos)
                return false;
        }
    }
}

int CreateGbkLikeFunction(sqlite3* db)
{
    return sqlite3api::sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                               &GbkLikeFunction, nullptr, nullptr);
}

void RegisterGbkLike(TMkSqlite& bank) { bank.CheckResult(CreateGbkLikeFunction(bank.Handle())); }

void UseGbkLike(TMkSqlite& bank) { bank.UseOnEveryConnection(&RegisterGbkLike); }

}  // namespace ql
