// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextRecognizer.h"

#include "ocr/RecognizedLines.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <utility>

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

// Of the characters the line model weighed for a character, those it found
// likely at all (the rest of its list carries no weight and is mostly noise)
// other than the one read, likeliest first.
std::vector<std::string> OthersOf(const tesseract::ResultIterator& symbol, const char* read)
{
    std::vector<std::pair<float, std::string>> likely;
    tesseract::ChoiceIterator choice(symbol);
    do {
        const char* text = choice.GetUTF8Text();
        if (text && *text && choice.Confidence() > 0 && std::strcmp(text, read) != 0 &&
            std::none_of(likely.begin(), likely.end(), [&](const auto& l) { return l.second == text; }))
            likely.emplace_back(choice.Confidence(), text);
    } while (choice.Next());
    std::stable_sort(likely.begin(), likely.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (likely.size() > MaxAlternatives)
        likely.resize(MaxAlternatives);
    std::vector<std::string> out;
    for (auto& l : likely)
        out.push_back(std::move(l.second));
    return out;
}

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
    // The line model's other likely characters for each one it reads, from
    // its first search only: further rounds of the search add little but
    // noise.
    const std::vector<std::string> names = {"debug_file", "lstm_choice_mode", "lstm_choice_iterations"};
    const std::vector<std::string> values = {"/dev/null", "2", "1"};
    if (api->Init(dataPath_.empty() ? nullptr : dataPath_.c_str(), language_.c_str(), tesseract::OEM_LSTM_ONLY, nullptr,
                  0, &names, &values, false) != 0)
        throw RecognizerError("cannot load the text recognition model '" + language_ +
                              "' (Debian package tesseract-ocr-chi-sim)");
    // A question fills one or two lines of a box.
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    api_ = std::move(api);
}

Reading TextRecognizer::Recognize(const GrayImage& prepared)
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
            int left = 0, top = 0, right = 0, bottom = 0;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lines.push_back({bottom - top, {}});
            }
            if (lines.empty())
                continue;
            if (it->IsAtBeginningOf(tesseract::RIL_WORD) || lines.back().words.empty()) {
                it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
                lines.back().words.push_back({{}, left, right, {}});
            }
            const std::unique_ptr<char, TextFree> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            if (!symbol)
                continue;
            ReadWord& word = lines.back().words.back();
            if (std::vector<std::string> others = OthersOf(*it, symbol.get()); !others.empty())
                word.alternatives.push_back({word.text.size(), std::move(others)});
            word.text += symbol.get();
        } while (it->Next(tesseract::RIL_SYMBOL));
    }
    for (ReadLine& line : lines)
        std::erase_if(line.words, [](const ReadWord& w) { return w.text.empty(); });
    api_->Clear();
    return ReadingOfLines(lines);
}

}  // namespace ql::ocr
