// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextRecognizer.h"

#include "ocr/RecognizedLines.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

namespace ql::ocr {
namespace {

// Tesseract's size rules assume a resolution; the prepared picture's lines
// are about TargetLineHeight pixels, ordinary print at this resolution.
constexpr int PreparedResolution = 300;

// Tesseract's OpenMP threads, four to a line, wait for work by spinning: on
// a small machine, and beside the game, that costs more CPU time than it
// saves real time. No level of parallel regions is active on the
// recognizing thread, so each runs on that thread alone.
void RecognizeOnThisThreadOnly() { omp_set_max_active_levels(0); }

struct TextFree {
    void operator()(char* text) const { delete[] text; }
};

}  // namespace

TextRecognizer::TextRecognizer(std::string language, std::string dataPath)
    : language_(std::move(language)), dataPath_(std::move(dataPath))
{ }

TextRecognizer::~TextRecognizer()
{
    if (api_)
        api_->End();
}

void TextRecognizer::Load()
{
    std::lock_guard lock(mutex_);
    LoadLocked();
}

bool TextRecognizer::Loaded() const
{
    std::lock_guard lock(mutex_);
    return api_ != nullptr;
}

void TextRecognizer::LoadLocked()
{
    if (api_)
        return;
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract writes its notes to stderr; the callers report what matters.
    const std::vector<std::string> names = {"debug_file"};
    const std::vector<std::string> values = {"/dev/null"};
    if (api->Init(dataPath_.empty() ? nullptr : dataPath_.c_str(), language_.c_str(), tesseract::OEM_LSTM_ONLY, nullptr,
                  0, &names, &values, false) != 0)
        throw RecognizerError("cannot load the text recognition model '" + language_ +
                              "' (Debian package tesseract-ocr-chi-sim)");
    // A question fills one or two lines of a box.
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    api_ = std::move(api);
}

std::string TextRecognizer::Recognize(const GrayImage& prepared)
{
    std::lock_guard lock(mutex_);
    LoadLocked();
    if (prepared.Empty())
        return {};
    RecognizeOnThisThreadOnly();
    api_->SetImage(prepared.pixels.data(), prepared.width, prepared.height, 1, prepared.width);
    api_->SetSourceResolution(PreparedResolution);
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        return {};
    }
    std::vector<ReadLine> lines;
    if (const std::unique_ptr<tesseract::ResultIterator> it{api_->GetIterator()}) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                int left = 0, top = 0, right = 0, bottom = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lines.push_back({bottom - top, {}});
            }
            std::unique_ptr<char, TextFree> word(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!word || lines.empty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
            lines.back().words.push_back({word.get(), left, right});
        } while (it->Next(tesseract::RIL_WORD));
    }
    api_->Clear();
    return TextOfLines(lines);
}

}  // namespace ql::ocr
