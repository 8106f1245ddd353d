// qlq import: adds the questions of a question file to a bank, through the
// same import core as the import form.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "cli/TerminalProgress.h"
#include "import/ImportTexts.h"
#include "import/QuestionImport.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "sqlite/MkSqLite3.h"

#include <iostream>
#include <string>

namespace ql::cli {
namespace {

void PrintSummary(const ImportSummary& s)
{
    std::cout << "rows read: " << s.rowsRead << "\n"
              << "inserted: " << s.inserted << "\n"
              << "already in the bank: " << s.alreadyInBank << "\n"
              << "skipped lines: " << s.skippedLines << "\n";
}

TextEncoding EncodingOption(const ArgParser& p)
{
    const auto name = p.Value("--encoding");
    if (!name)
        return TextEncoding::Auto;
    const auto encoding = ParseTextEncoding(*name);
    if (!encoding)
        throw UsageError("--encoding is gbk, utf-8 or utf-16");
    return *encoding;
}

// Lines that were not stored because they do not decode, one per line on stderr.
void ReportUndecodable(const ImportSummary& s)
{
    for (const int number : s.undecodableLines)
        std::cerr << "line " << number << ": not " << TextEncodingName(s.encoding)
                  << " text (or a character GBK lacks), skipped\n";
}

int RunImport(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--bank", "--encoding"});
    p.ExpectPositional(1, 1);
    const TextEncoding encoding = EncodingOption(p);
    const std::string bankPath = p.ValueOr("--bank", DefaultBankPath());
    // Open the bank first, so that a missing bank is reported before any work.
    const auto bank = OpenBank(bankPath);

    QuestionImport import;
    ImportStepResult result;
    {
        TerminalProgress progress(importtext::ImportTitle);
        result = import.ImportToPreview(p.Positional()[0], progress.Callbacks(), encoding);
    }
    ReportUndecodable(import.Summary());
    if (result.ok()) {
        TerminalProgress progress(importtext::SaveTitle);
        result = import.SavePreview(*bank, progress.Callbacks());
    }
    if (!result.ok()) {
        std::cerr << result.message << "\n";
        return 2;
    }
    std::cout << importtext::SaveSucceeded << "\n";
    PrintSummary(import.Summary());
    return 0;
}

const CommandRegistration importCommand{{
    "import",
    "import [--bank FILE] [--encoding gbk|utf-8|utf-16] QUESTIONFILE",
    "Adds the questions of a file of \"question|answer\" lines that the bank lacks. The file's encoding"
    " is told by its byte order mark, else guessed between GBK and UTF-8, unless --encoding names it;"
    " lines that do not decode are reported and skipped.",
    RunImport,
}};

}  // namespace
}  // namespace ql::cli
