// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognizedLines.h"

namespace ql::ocr {

Reading ReadingOfLines(const std::vector<ReadLine>& lines)
{
    Reading out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0)
            out.text += '\n';
        const ReadLine& line = lines[l];
        for (size_t w = 0; w < line.words.size(); ++w) {
            const ReadWord& word = line.words[w];
            if (w > 0) {
                const int gap = word.left - line.words[w - 1].right;
                // Example: line height 20, gap 30 is at least 1.5 * 20 and gives '\t', gap 29
                // gives a blank; a line of height 0 always gets a blank.
                out.text += gap >= CellGapLines * line.height && line.height > 0 ? '\t' : ' ';
            }
            for (const CharAlternatives& a : word.alternatives)
                out.alternatives.push_back({out.text.size() + a.offset, a.others});
            out.text += word.text;
        }
    }
    return out;
}

}  // namespace ql::ocr
