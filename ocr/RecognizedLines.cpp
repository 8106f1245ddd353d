// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognizedLines.h"

namespace ql::ocr {

std::string TextOfLines(const std::vector<ReadLine>& lines)
{
    std::string out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0)
            out += '\n';
        const ReadLine& line = lines[l];
        for (size_t w = 0; w < line.words.size(); ++w) {
            if (w > 0) {
                const int gap = line.words[w].left - line.words[w - 1].right;
                out += gap >= CellGapLines * line.height && line.height > 0 ? '\t' : ' ';
            }
            out += line.words[w].text;
        }
    }
    return out;
}

}  // namespace ql::ocr
