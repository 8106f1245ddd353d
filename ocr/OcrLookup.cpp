#include "ocr/OcrLookup.h"

#include "ocr/PicturePrep.h"
#include "ocr/RecognizedText.h"
#include "platform/GbkCodec.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"

namespace ql::ocr {

std::string RecognizeQuestion(const GrayImage& picture, TextRecognizer& recognizer)
{
    const PreparedPicture prepared = PrepareForRecognition(picture);
    if (prepared.image.Empty())
        return {};
    return TidyRecognizedText(recognizer.Recognize(prepared.image));
}

bool IsReadable(const std::string& recognizedUtf8) { return !MatchCharsOf(Utf8ToGbk(recognizedUtf8)).empty(); }

std::vector<OcrHit> FindQuestions(const std::string& recognizedUtf8, const QuestionTexts& texts, TMkSqlite& bank,
                                  size_t maxHits)
{
    const std::string question = Utf8ToGbk(WithoutLayoutPrefix(recognizedUtf8));
    std::vector<OcrHit> hits;
    for (const QuestionMatch& match : QuestionMatcher(texts).Match(question, maxHits)) {
        OcrHit hit;
        hit.rowId = texts.RowId(match.index);
        hit.score = match.score;
        IMkSqlStmtPtr row = bank.Query("select Q,A,spell from GameQ where rowid=" + std::to_string(hit.rowId));
        if (row->Eof())
            continue;  // deleted since the texts were read
        hit.question = VarToStr(row->FieldValue(0));
        hit.answer = Decrypt(VarToStr(row->FieldValue(1)), AnswerKey);
        hit.spell = row->FieldIsNull(2) ? std::string() : VarToStr(row->FieldValue(2));
        hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace ql::ocr
