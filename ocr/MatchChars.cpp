// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/MatchChars.h"

#include "ocr/RecognizedText.h"
#include "platform/GbkCodec.h"

namespace ql::ocr {

std::vector<MatchChar> MatchCharsOf(std::string_view gbk)
{
    std::vector<MatchChar> out;
    // Reserves room for text of two-byte characters; text of ASCII letters and digits may grow
    // past it.
    out.reserve(gbk.size() / 2);
    ForEachMatchChar(gbk, [&](MatchChar c) { out.push_back(c); });
    return out;
}

std::vector<ReadChar> ReadCharsOf(std::string_view gbk)
{
    std::vector<ReadChar> out;
    // Each character gets no alternatives: others stays all zero.
    ForEachMatchChar(gbk, [&](MatchChar c) { out.push_back({c, {}}); });
    return out;
}

namespace {

// The match character of one UTF-8 character, or 0.
MatchChar MatchCharOf(std::string_view utf8Char)
{
    MatchChar out = 0;
    // Keeps only the first match character of the converted text; a character that yields none
    // gives 0.
    ForEachMatchChar(Utf8ToGbk(utf8Char), [&](MatchChar c) {
        if (!out)
            out = c;
    });
    return out;
}

}  // namespace

std::vector<ReadChar> ReadCharsOf(std::string_view partUtf8, std::span<const size_t> sources,
                                  std::span<const CharAlternatives> alternatives)
{
    const std::vector<CodePoint> cps = CodePoints(partUtf8);
    std::vector<ReadChar> out;
    for (size_t k = 0; k < cps.size(); ++k) {
        // A code point runs up to where the next begins, or to the end of the part for the last.
        const size_t end = k + 1 < cps.size() ? cps[k + 1].begin : partUtf8.size();
        ReadChar c{MatchCharOf(partUtf8.substr(cps[k].begin, end - cps[k].begin)), {}};
        // Characters with no match character are dropped, but k still counts them, so sources[k]
        // stays the offset of this very code point.
        if (!c.read)
            continue;
        if (k < sources.size()) {
            // Binary search: alternatives must be sorted by offset.
            const auto at =
                std::lower_bound(alternatives.begin(), alternatives.end(), sources[k],
                                 [](const CharAlternatives& a, size_t offset) { return a.offset < offset; });
            size_t n = 0;
            if (at != alternatives.end() && at->offset == sources[k])
                for (const std::string& other : at->others) {
                    const MatchChar m = MatchCharOf(other);
                    // Fills others in order, skipping zeros, the character read and repeats;
                    // alternatives past its capacity are dropped.
                    if (m && m != c.read && !c.IsAlternative(m) && n < c.others.size())
                        c.others[n++] = m;
                }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace ql::ocr
