// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tesseract's words with where they stand, turned into text that keeps the
// panel's layout: a line a line, and a tab where a wide gap parts two cells
// of a grid (the options A and B side by side), so that options whose labels
// were misread are still told apart.

#include <string>
#include <vector>

namespace ql::ocr {

// A gap between two words at least this many times the line's height parts
// two cells; the blanks inside a line of text are far narrower, and so is a
// character Tesseract could not read.
inline constexpr double CellGapLines = 1.5;

struct ReadWord {
    std::string text;  // UTF-8
    int left = 0;      // pixels
    int right = 0;
};

struct ReadLine {
    int height = 0;  // pixels
    std::vector<ReadWord> words;
};

// The words of each line joined by a blank, or by '\t' across a wide gap;
// the lines joined by '\n'.
std::string TextOfLines(const std::vector<ReadLine>& lines);

}  // namespace ql::ocr
