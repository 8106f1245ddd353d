// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What Tesseract read, made ready to show and to match.

#include <string>
#include <string_view>
#include <vector>

namespace ql::ocr {

struct CodePoint {
    char32_t c;
    size_t begin;  // byte offset in the text
};

// The code points of UTF-8 text with where each begins.
std::vector<CodePoint> CodePoints(std::string_view utf8);

// Blanks as Tesseract and the game's texts put them: space, tab, line
// breaks, the ideographic space.
bool IsBlank(char32_t c);

// The text on one line: whitespace (the blanks Tesseract puts between
// Chinese characters, line breaks) removed, except one blank between two
// ASCII letters or digits. UTF-8 in and out.
std::string TidyRecognizedText(std::string_view utf8);

// The tidy text with where each of its code points stands in the text
// tidied, so that what is known of a character read (CharAlternatives)
// follows it into the parts taken from the tidy text.
struct TidyText {
    std::string text;
    std::vector<size_t> sources;  // byte offset in the input of each code point of text; a blank put in: of the next
};
TidyText TidyWithSources(std::string_view utf8);

// The tidy text without the labels the game's layout puts before a question:
// "题目：", "问题:", "第3题", "第十二题、", "3.", "（3）" and the like, also
// one after another. A question that merely begins with 题 or 第 keeps them.
std::string WithoutLayoutPrefix(std::string_view tidyUtf8);

}  // namespace ql::ocr
