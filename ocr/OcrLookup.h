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

// The picture prepared and read: UTF-8 on one line (TidyRecognizedText),
// layout labels still in. Empty when the picture holds no text.
std::string RecognizeQuestion(const GrayImage& picture, TextRecognizer& recognizer);

struct OcrHit {
    std::string question;  // GBK, as the bank holds them
    std::string answer;    // deciphered
    std::string spell;
    double score = 0;      // similarity to the text read, MinMatchScore to 1
    std::int64_t rowId = 0;
};

// True when the text read holds a letter, digit or Chinese character at all.
bool IsReadable(const std::string& recognizedUtf8);

// The questions of texts that best match the recognised text (UTF-8), best
// first, with their rows read from bank. Layout labels are left out of the
// comparison. Throws the bank's failures.
std::vector<OcrHit> FindQuestions(const std::string& recognizedUtf8, const QuestionTexts& texts, TMkSqlite& bank,
                                  size_t maxHits = OcrMaxHits);

}  // namespace ql::ocr
