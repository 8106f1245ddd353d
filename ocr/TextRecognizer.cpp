#include "ocr/TextRecognizer.h"

#include <tesseract/baseapi.h>

namespace ql::ocr {
namespace {

// Tesseract's size rules assume a resolution; the prepared picture's lines
// are about TargetLineHeight pixels, ordinary print at this resolution.
constexpr int PreparedResolution = 300;

struct TextFree {
    void operator()(char* text) const { delete[] text; }
};

}  // namespace

TextRecognizer::TextRecognizer(std::string language, std::string dataPath)
    : language_(std::move(language)), dataPath_(std::move(dataPath))
{
}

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
    if (api->Init(dataPath_.empty() ? nullptr : dataPath_.c_str(), language_.c_str(), tesseract::OEM_LSTM_ONLY,
                  nullptr, 0, &names, &values, false) != 0)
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
    api_->SetImage(prepared.pixels.data(), prepared.width, prepared.height, 1, prepared.width);
    api_->SetSourceResolution(PreparedResolution);
    std::unique_ptr<char, TextFree> text(api_->GetUTF8Text());
    api_->Clear();
    return text ? std::string(text.get()) : std::string();
}

}  // namespace ql::ocr
