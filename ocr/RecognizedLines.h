// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tesseract's words with where they stand, turned into text that keeps the
// panel's layout: a line a line, and a tab where a wide gap parts two cells
// of a grid (the options A and B side by side), so that options whose labels
// were misread are still told apart. The other characters Tesseract found
// likely in place of the ones it chose go along, by where they stand in the
// text: the matcher lets a question's character agree with them.

#include <cstddef>
#include <string>
#include <vector>

namespace ql::ocr {

// A gap between two words at least this many times the line's height parts
// two cells; the blanks inside a line of text are far narrower, and so is a
// character Tesseract could not read.
inline constexpr double CellGapLines = 1.5;

// At most this many other characters are kept for one character read.
inline constexpr size_t MaxAlternatives = 3;

// Characters Tesseract also found likely where it read one.
struct CharAlternatives {
    size_t offset = 0;                // byte offset of the character read in its text
    std::vector<std::string> others;  // UTF-8 characters, likeliest first
};

// What Tesseract read off a picture.
struct Reading {
    std::string text;                            // UTF-8, lines parted by '\n', the cells of a grid by '\t'
    std::vector<CharAlternatives> alternatives;  // of some characters of text, by offset
};

struct ReadWord {
    std::string text;  // UTF-8
    int left = 0;      // pixels
    int right = 0;
    std::vector<CharAlternatives> alternatives;  // offsets in text
};

struct ReadLine {
    int height = 0;  // pixels
    std::vector<ReadWord> words;
};

// The words of each line joined by a blank, or by '\t' across a wide gap;
// the lines joined by '\n'; the words' alternatives at their offsets in it.
Reading ReadingOfLines(const std::vector<ReadLine>& lines);

}  // namespace ql::ocr
