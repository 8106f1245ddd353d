// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/TextRecognizer.h"

#include "ocr/RecognizedLines.h"
#include "ocr/TesseractLibrary.h"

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
    char name[] = "debug_file";
    char value[] = "/dev/null";
    char* names[] = {name};
    char* values[] = {value};
    if (api->init(engine->handle, dataPath_.empty() ? nullptr : dataPath_.c_str(), language_.c_str(), tesseract::OEM_LSTM_ONLY,
                  nullptr, 0, names, values, 1, false) != 0)
        throw RecognizerError("cannot load the text recognition model '" + language_ +
                              "' (Debian package tesseract-ocr-chi-sim)");
    // A question fills one or two lines of a box.
    api->setPageSegMode(engine->handle, tesseract::PSM_SINGLE_BLOCK);
    engine_ = std::move(engine);
}

std::string TextRecognizer::Recognize(const GrayImage& prepared)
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
            if (api.isAtBeginningOf(page, tesseract::RIL_TEXTLINE)) {
                int left = 0, top = 0, right = 0, bottom = 0;
                api.boundingBox(page, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lines.push_back({bottom - top, {}});
            }
            std::unique_ptr<char, decltype(textFree)> word(api.utf8Text(it.get(), tesseract::RIL_WORD), textFree);
            if (!word || lines.empty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            api.boundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom);
            lines.back().words.push_back({word.get(), left, right});
        } while (api.next(it.get(), tesseract::RIL_WORD));
    }
    api.clear(handle);
    return TextOfLines(lines);
}

}  // namespace ql::ocr
