// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readings for the matcher's tests, written compactly: "床前朋[明]月光" is
// 床前朋月光 read with 明 as an alternative of 朋.

#include "ocr/MatchChars.h"
#include "ocr/RecognizedLines.h"
#include "ocr/RecognizedText.h"
#include "platform/GbkCodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace ql::test {

inline ocr::Reading ReadingOf(std::string_view marked)
{
    ocr::Reading out;
    const std::vector<ocr::CodePoint> cps = ocr::CodePoints(marked);
    ocr::CharAlternatives* open = nullptr;
    size_t last = 0;  // offset in out.text of the last character
    for (size_t k = 0; k < cps.size(); ++k) {
        const size_t end = k + 1 < cps.size() ? cps[k + 1].begin : marked.size();
        const std::string_view c = marked.substr(cps[k].begin, end - cps[k].begin);
        if (c == "[") {
            open = &out.alternatives.emplace_back(ocr::CharAlternatives{last, {}});
        } else if (c == "]") {
            open = nullptr;
        } else if (open) {
            open->others.emplace_back(c);
        } else {
            last = out.text.size();
            out.text.append(c);
        }
    }
    return out;
}

// The match characters of a marked reading, with their alternatives.
inline std::vector<ocr::ReadChar> ReadChars(std::string_view marked)
{
    const ocr::Reading reading = ReadingOf(marked);
    std::vector<size_t> sources;
    for (const ocr::CodePoint& cp : ocr::CodePoints(reading.text))
        sources.push_back(cp.begin);
    return ocr::ReadCharsOf(reading.text, sources, reading.alternatives);
}

}  // namespace ql::test
