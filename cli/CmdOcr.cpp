// SPDX-License-Identifier: GPL-3.0-or-later
// qlq ocr: reads the question off pictures and lists the bank's best matches.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/HelperCommands.h"
#include "cli/JsonLine.h"
#include "cli/TerminalText.h"
#include "ocr/BankQuestionTexts.h"
#include "ocr/OcrLookup.h"
#include "ocr/PictureFile.h"
#include "ocr/RecognizedText.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"

#include <iostream>
#include <memory>
#include <optional>

namespace ql::cli {
namespace {

// The worst code over all pictures is returned, so one unreadable file gives 2 even when others
// matched.
constexpr int ExitMatched = 0;
constexpr int ExitNoMatch = 1;
constexpr int ExitBadPicture = 2;

void PrintHits(const std::vector<ocr::OcrHit>& hits, bool json)
{
    // Numbering starts at 1 for each picture's list; JSON lines carry no number.
    int number = 0;
    for (const ocr::OcrHit& hit : hits) {
        const std::string question = GbkToUtf8(hit.question);
        const std::string answer = GbkToUtf8(hit.answer);
        if (json)
            std::cout << OcrHitJsonLine(question, answer, GbkToUtf8(hit.spell), hit.score, hit.option) << '\n';
        else
            std::cout << ++number << ')' << ForStdout(question) << '\t' << ForStdout(answer) << '\n';
    }
    // Flushed after each picture, so its hits are written out before the next picture's messages
    // on standard error.
    std::cout.flush();
}

int RunOcr(const std::vector<std::string>& args)
{
    ArgParser p(args, OcrOptions.valueOptions, OcrOptions.flagOptions);
    // At least one picture, with no upper limit.
    p.ExpectPositional(1, SIZE_MAX);
    const bool json = p.Has("--json");
    // With several pictures, each stderr message starts with its path.
    const bool several = p.Positional().size() > 1;
    auto bank = OpenBank(p.ValueOr("--bank", DefaultBankPath(QlqProgramDir())));
    ocr::TextRecognizer recognizer;
    std::optional<ocr::BankQuestionTexts> texts;  // read once, when a picture holds text

    int worst = ExitMatched;
    for (const std::string& path : p.Positional()) {
        const std::string label = several ? path + ": " : std::string();
        ocr::GrayImage picture;
        // A file that cannot be read as a picture is reported and skipped; the rest are still
        // tried.
        try {
            picture = ocr::ReadPictureFile(path);
        } catch (const ocr::PictureError& e) {
            std::cerr << "qlq ocr: " << e.what() << std::endl;
            worst = ExitBadPicture;
            continue;
        }
        const ocr::Reading read = ocr::RecognizeQuestion(picture, recognizer);
        // No readable text gives exit 1 unless a worse code is already set, and the bank is not
        // consulted for that picture.
        if (!ocr::IsReadable(read.text)) {
            std::cerr << label << clitext::NoTextInPicture << std::endl;
            worst = std::max(worst, ExitNoMatch);
            continue;
        }
        // The recognized text is echoed to standard error, tidied and with control characters made
        // visible.
        std::cerr << label << VisibleControls(ocr::TidyRecognizedText(read.text)) << std::endl;
        if (!texts)
            texts.emplace(*bank);
        const std::vector<ocr::OcrHit> hits = ocr::FindQuestions(read, *texts, *bank);
        // An empty list still reaches PrintHits, which then prints nothing.
        if (hits.empty()) {
            std::cerr << label << clitext::NoGoodMatch << std::endl;
            worst = std::max(worst, ExitNoMatch);
        }
        PrintHits(hits, json);
    }
    return worst;
}

const CommandRegistration ocrCommand{OcrCommand(RunOcr)};

}  // namespace
}  // namespace ql::cli
