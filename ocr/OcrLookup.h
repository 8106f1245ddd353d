// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole way from a picture of a question to the bank's best-matching
// questions with their answers, shared by qlq ocr and the window.

#include "ocr/GrayImage.h"
#include "ocr/QuestionMatcher.h"
#include "ocr/QuestionTexts.h"
#include "ocr/TextRecognizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ql {
class TMkSqlite;
}

namespace ql::ocr {

// Questions offered for one picture, at most.
inline constexpr size_t OcrMaxHits = 5;

// The picture prepared and read: the text UTF-8, Tesseract's lines
// separated by '\n' (ReadPanelText tells the question from the header and
// the options), layout labels still in, with the alternatives of its
// characters. Empty when the picture holds no text.
Reading RecognizeQuestion(const GrayImage& picture, TextRecognizer& recognizer);

struct OcrHit {
    std::string question;  // GBK, as the bank holds them
    std::string answer;    // deciphered
    std::string spell;
    double score = 0;  // similarity to the text read, MinMatchScore to 1
    std::int64_t rowId = 0;
    std::string option;  // UTF-8 label ("B", "②") of the option showing the answer; empty when none does
};

// True when the text read holds a letter, digit or Chinese character at all.
bool IsReadable(const std::string& recognizedUtf8);

// The questions of texts found in what was read off a picture
// (RecognizeQuestion), best first, with their rows read from bank and the
// option each answer is shown in. Only the question's lines are compared,
// without the header, the options and layout labels; a character of the
// question agrees in part with the alternatives of the one read. A question
// whose answer is among the options ranks higher and is offered from a
// lower similarity (AnswerOption.h). Throws the bank's failures.
std::vector<OcrHit> FindQuestions(const Reading& reading, const QuestionTexts& texts, TMkSqlite& bank,
                                  size_t maxHits = OcrMaxHits);

}  // namespace ql::ocr
