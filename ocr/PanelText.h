// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of a quiz panel in what Tesseract read off it, line by line: the
// header (stage, question number, seconds left), the question (one line or
// wrapped over several) and the options (A、 B. C: D) or ①②…, one a line in
// a column or several on a line in a grid). Only the question is matched
// against the bank; the options name the answer's letter.

#include <string>
#include <string_view>
#include <vector>

namespace ql::ocr {

enum class LineKind {
    Blank,     // no letter, digit or Chinese character
    Header,    // stage, question number, seconds left, and next to nothing else
    Options,   // begins with an option's label
    Question,  // anything else
};

// What one tidy line (TidyRecognizedText) is.
LineKind KindOfLine(std::string_view tidyUtf8);

struct PanelOption {
    // "A" to "D" (full-width and lower case folded) or "①" to "④": as read,
    // or, where the label was misread, the one after the option before it.
    std::string label;
    std::string text;  // UTF-8, tidy, the label left out
};

struct PanelText {
    std::string question;                 // UTF-8, its lines joined, layout labels before it left out
    std::vector<size_t> questionSources;  // byte offset in the text read of each code point of question
    std::vector<PanelOption> options;     // in the order read; empty when the picture shows none
};

// The panel in Tesseract's text (UTF-8, lines separated by '\n', the cells
// of a grid by '\t'). The options begin at the first line that begins with
// a label, taking in the lines before it whose labels were misread (a first
// label B means the line before is A); where no label was read at all,
// they are the last lines with cells of a grid, else the last four lines.
// Each line or cell of them is an option, split further at labels. The
// header's words before the question are left out. When no line is taken
// for the question (a single line that looks like a header or an option),
// the question is all lines but the options, else all lines, so that a
// question is never lost to the layout rules.
PanelText ReadPanelText(std::string_view recognizedUtf8);

}  // namespace ql::ocr
