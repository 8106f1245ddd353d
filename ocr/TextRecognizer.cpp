// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextRecognizer.h"

#include "ocr/RecognizedLines.h"
#include "ocr/TesseractLibrary.h"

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
void RecognizeOnThisThreadOnly(const TesseractApi& api) { api.ompSetMaxActiveLevels(0); }

// Of the characters the line model weighed for a character, those it found
// likely at all (the rest of its list carries no weight and is mostly noise)
// other than the one read, likeliest first.
std::vector<std::string> OthersOf(const TesseractApi& api, const TessResultIterator* symbol, const char* read)
{
    std::vector<std::pair<float, std::string>> likely;
    const auto choiceFree = [&api](TessChoiceIterator* choice) { api.deleteChoices(choice); };
    const std::unique_ptr<TessChoiceIterator, decltype(choiceFree)> choice(api.choices(symbol), choiceFree);
    if (!choice)
        return {};
    do {
        const char* text = api.choiceText(choice.get());
        const float confidence = api.choiceConfidence(choice.get());
        if (text && *text && confidence > 0 && std::strcmp(text, read) != 0 &&
            std::none_of(likely.begin(), likely.end(), [&](const auto& l) { return l.second == text; }))
            likely.emplace_back(confidence, text);
    } while (api.nextChoice(choice.get()));
    std::stable_sort(likely.begin(), likely.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (likely.size() > MaxAlternatives)
        likely.resize(MaxAlternatives);
    std::vector<std::string> out;
    for (auto& l : likely)
        out.push_back(std::move(l.second));
    return out;
}

}  // namespace

struct TextRecognizer::Engine {
    const TesseractApi& api;
    TessBaseAPI* handle;

    explicit Engine(const TesseractApi& a) : api(a), handle(a.create()) { }
    ~Engine()
    {
        api.end(handle);
        api.destroy(handle);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

TextRecognizer::TextRecognizer(std::string language, std::string dataPath)
    : language_(std::move(language)), dataPath_(std::move(dataPath))
{ }

TextRecognizer::~TextRecognizer() = default;

void TextRecognizer::Load()
{
    std::lock_guard lock(mutex_);
    LoadLocked();
}

bool TextRecognizer::Loaded() const
{
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

void TextRecognizer::LoadLocked()
{
    if (engine_)
        return;
    const TesseractApi* api = Tesseract();
    if (!api)
        throw RecognizerError(TesseractMissingText());
    auto engine = std::make_unique<Engine>(*api);
    // Tesseract writes its notes to stderr; the callers report what matters.
    // The line model's other likely characters for each one it reads, from
    // its first search only: further rounds of the search add little but
    // noise.
    char debugFile[] = "debug_file", choiceMode[] = "lstm_choice_mode", choiceIterations[] = "lstm_choice_iterations";
    char devNull[] = "/dev/null", two[] = "2", one[] = "1";
    char* names[] = {debugFile, choiceMode, choiceIterations};
    char* values[] = {devNull, two, one};
    if (api->init(engine->handle, dataPath_.empty() ? nullptr : dataPath_.c_str(), language_.c_str(),
                  tesseract::OEM_LSTM_ONLY, nullptr, 0, names, values, std::size(names), false) != 0)
        throw RecognizerError("cannot load the text recognition model '" + language_ +
                              "' (Debian package tesseract-ocr-chi-sim)");
    // A question fills one or two lines of a box.
    api->setPageSegMode(engine->handle, tesseract::PSM_SINGLE_BLOCK);
    engine_ = std::move(engine);
}

Reading TextRecognizer::Recognize(const GrayImage& prepared)
{
    std::lock_guard lock(mutex_);
    LoadLocked();
    if (prepared.Empty())
        return {};
    const TesseractApi& api = engine_->api;
    TessBaseAPI* const handle = engine_->handle;
    RecognizeOnThisThreadOnly(api);
    api.setImage(handle, prepared.pixels.data(), prepared.width, prepared.height, 1, prepared.width);
    api.setSourceResolution(handle, PreparedResolution);
    if (api.recognize(handle, nullptr) != 0) {
        api.clear(handle);
        return {};
    }
    const auto textFree = [&api](char* text) { api.deleteText(text); };
    const auto iteratorFree = [&api](TessResultIterator* it) { api.deleteIterator(it); };
    std::vector<ReadLine> lines;
    if (const std::unique_ptr<TessResultIterator, decltype(iteratorFree)> it{api.getIterator(handle), iteratorFree}) {
        const TessPageIterator* page = api.pageIterator(it.get());
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (api.isAtBeginningOf(page, tesseract::RIL_TEXTLINE)) {
                api.boundingBox(page, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lines.push_back({bottom - top, {}});
            }
            if (lines.empty())
                continue;
            if (api.isAtBeginningOf(page, tesseract::RIL_WORD) || lines.back().words.empty()) {
                api.boundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom);
                lines.back().words.push_back({{}, left, right, {}});
            }
            const std::unique_ptr<char, decltype(textFree)> symbol(api.utf8Text(it.get(), tesseract::RIL_SYMBOL),
                                                                   textFree);
            if (!symbol)
                continue;
            ReadWord& word = lines.back().words.back();
            if (std::vector<std::string> others = OthersOf(api, it.get(), symbol.get()); !others.empty())
                word.alternatives.push_back({word.text.size(), std::move(others)});
            word.text += symbol.get();
        } while (api.next(it.get(), tesseract::RIL_SYMBOL));
    }
    for (ReadLine& line : lines)
        std::erase_if(line.words, [](const ReadWord& w) { return w.text.empty(); });
    api.clear(handle);
    return ReadingOfLines(lines);
}

}  // namespace ql::ocr
