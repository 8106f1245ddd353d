// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/OcrLookup.h"

#include "ocr/AnswerOption.h"
#include "ocr/PanelText.h"
#include "ocr/PicturePrep.h"
#include "ocr/RecognizedText.h"
#include "platform/GbkCodec.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"

#include <algorithm>

namespace ql::ocr {

Reading RecognizeQuestion(const GrayImage& picture, TextRecognizer& recognizer)
{
    const PreparedPicture prepared = PrepareForRecognition(picture);
    if (prepared.image.Empty())
        return {};
    return recognizer.Recognize(prepared.image);
}

bool IsReadable(const std::string& recognizedUtf8) { return !MatchCharsOf(Utf8ToGbk(recognizedUtf8)).empty(); }

std::vector<OcrHit> FindQuestions(const Reading& reading, const QuestionTexts& texts, TMkSqlite& bank, size_t maxHits)
{
    const PanelText panel = ReadPanelText(reading.text);
    std::vector<std::vector<MatchChar>> options;
    for (const PanelOption& option : panel.options)
        options.push_back(MatchCharsOf(Utf8ToGbk(option.text)));
    // With options shown, every question aligned is looked at: one read
    // less well may be the one they answer.
    const bool withOptions = !options.empty();
    const auto matches = QuestionMatcher(texts).Match(
        ReadCharsOf(panel.question, panel.questionSources, reading.alternatives), withOptions ? RerankCount : maxHits,
        withOptions ? MinScoreWithOption : MinMatchScore);
    struct Ranked {
        OcrHit hit;
        double rank;
    };
    std::vector<Ranked> ranked;
    for (const QuestionMatch& match : matches) {
        OcrHit hit;
        hit.rowId = texts.RowId(match.index);
        hit.score = match.score;
        IMkSqlStmtPtr row = bank.Query("select Q,A,spell from GameQ where rowid=" + std::to_string(hit.rowId));
        if (row->Eof())
            continue;  // deleted since the texts were read
        hit.question = VarToStr(row->FieldValue(0));
        hit.answer = Decrypt(VarToStr(row->FieldValue(1)), AnswerKey);
        hit.spell = row->FieldIsNull(2) ? std::string() : VarToStr(row->FieldValue(2));
        const auto named = OptionOfAnswer(MatchCharsOf(hit.answer), options);
        if (named)
            hit.option = panel.options[named->index].label;
        // Without options the matcher has chosen what to offer (a question
        // read badly that stands out among them); with them, a question
        // below MinMatchScore needs its answer among them.
        const bool confirmed = named && named->similarity >= MinConfirmingScore;
        if (withOptions && !confirmed && hit.score < MinMatchScore)
            continue;
        const double rank = match.rank + (confirmed ? OptionBonus : 0.0);
        ranked.push_back({std::move(hit), rank});
    }
    // The matcher's order stands among equal ranks.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank > b.rank; });
    std::vector<OcrHit> hits;
    for (size_t k = 0; k < ranked.size() && k < maxHits; ++k)
        hits.push_back(std::move(ranked[k].hit));
    return hits;
}

}  // namespace ql::ocr
