// SPDX-License-Identifier: GPL-3.0-or-later
// qlq import: adds the questions of a question file to a bank, through the
// same import core as the import form.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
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
    std::cerr << clitext::RowsRead(s.rowsRead) << "\n"
              << clitext::Inserted(s.inserted) << "\n"
              << clitext::AlreadyInBank(s.alreadyInBank) << "\n"
              << clitext::SkippedLines(s.skippedLines) << "\n";
}

// Without --encoding the import chooses by itself (TextEncoding::Auto); a name ParseTextEncoding
// does not know is a usage error.
TextEncoding EncodingOption(const ArgParser& p)
{
    const auto name = p.Value("--encoding");
    if (!name)
        return TextEncoding::Auto;
    const auto encoding = ParseTextEncoding(*name);
    if (!encoding)
        throw UsageError(clitext::BadEncoding);
    return *encoding;
}

// Lines that were not stored because they do not decode, one per line on stderr.
void ReportUndecodable(const ImportSummary& s)
{
    // The encoding named is the one the summary holds, not the option as typed.
    for (const int number : s.undecodableLines)
        std::cerr << clitext::UndecodableLine(number, TextEncodingName(s.encoding)) << "\n";
}

int RunImport(const std::vector<std::string>& args)
{
    // The options and the positional count are checked, and --encoding is parsed, before the bank
    // is opened, so a usage error is reported first.
    ArgParser p(args, {"--bank", "--encoding"});
    p.ExpectPositional(1, 1);
    const TextEncoding encoding = EncodingOption(p);
    const std::string bankPath = p.ValueOr("--bank", DefaultBankPath());
    // Open the bank first, so that a missing bank is reported before any work.
    const auto bank = OpenBank(bankPath);

    // One QuestionImport carries the rows from ImportToPreview to SavePreview and keeps the
    // summary read afterwards; the save runs only when the preview succeeded.
    QuestionImport import;
    ImportStepResult result;
    {
        TerminalProgress progress(importtext::ImportTitle);
        result = import.ImportToPreview(p.Positional()[0], progress.Callbacks(), encoding);
    }
    // Reported whether or not the preview succeeded.
    ReportUndecodable(import.Summary());
    if (result.ok()) {
        TerminalProgress progress(importtext::SaveTitle);
        result = import.SavePreview(*bank, progress.Callbacks());
    }
    // A failure in either step ends here with its message and exit 2; the summary is printed only
    // after a successful save.
    if (!result.ok()) {
        std::cerr << result.message << "\n";
        return 2;
    }
    std::cerr << importtext::SaveSucceeded << "\n";
    PrintSummary(import.Summary());
    return 0;
}

const CommandRegistration importCommand{{
    "import",
    "import [--bank FILE] [--encoding gbk|utf-8|utf-16] [--] QUESTIONFILE",
    "Adds the questions of a file of \"question|answer\" lines that the bank lacks. The file's encoding"
    " is told by its byte order mark, else guessed between GBK and UTF-8, unless --encoding names it;"
    " lines that do not decode are reported and skipped.",
    "  --bank FILE      the question bank (default: GameData.mdb beside qlq; installed,\n"
    "                   the user's own ~/.local/share/qlquery/GameData.mdb)\n"
    "  --encoding E     read the file as gbk, utf-8 or utf-16\n\n"
    "Nothing is written to standard output: the progress bars (on a terminal), the lines\n"
    "skipped, \"保存数据成功!\" and the figures (read, added, already in the bank, lines\n"
    "without \"|\") go to standard error.",
    RunImport,
}};

}  // namespace
}  // namespace ql::cli
