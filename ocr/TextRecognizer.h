// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tesseract behind one small class. The library (TesseractLibrary.h) and the
// model are loaded on the first recognition (or Load) and kept for the
// object's life, so a program that never reads a picture never pays for
// them. One recognition runs at a time; any thread may call.

#include "ocr/GrayImage.h"
#include "ocr/RecognizedLines.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace ql::ocr {

// The recognition model could not be loaded (language data or the
// Tesseract library missing).
struct RecognizerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The language the game's questions are written in.
inline constexpr const char* QuestionLanguage = "chi_sim";

class TextRecognizer {
public:
    // dataPath: the folder holding LANGUAGE.traineddata; empty for the
    // system's (TESSDATA_PREFIX, else the Tesseract package's folder).
    explicit TextRecognizer(std::string language = QuestionLanguage, std::string dataPath = {});
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // Reads the model now unless it is read already. Throws RecognizerError.
    void Load();
    bool Loaded() const;

    // What Tesseract reads off a prepared picture (dark text on white): the
    // text, UTF-8, lines separated by '\n', with a tab between words a wide
    // gap parts, and the other characters it found likely in place of some
    // (ReadingOfLines). Loads the model if needed.
    Reading Recognize(const GrayImage& prepared);

private:
    void LoadLocked();

    const std::string language_;
    const std::string dataPath_;
    mutable std::mutex mutex_;
    // Tesseract's handle, with the model; null until loaded.
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ql::ocr
