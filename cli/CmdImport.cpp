// qlq import: adds the questions of a question file to a bank, through the
// same import core as the import form.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "import/ImportTexts.h"
#include "import/QuestionImport.h"
#include "platform/ApplicationDir.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace ql::cli {
namespace {

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class TerminalProgress {
public:
    explicit TerminalProgress(std::string title) : title_(std::move(title)), shown_(::isatty(STDERR_FILENO) == 1)
    {
        Draw();
    }
    ~TerminalProgress()
    {
        if (shown_)
            std::fputs("\n", stderr);
    }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    ImportProgress Callbacks()
    {
        return {[this](int percent) {
                    percent_ = percent;
                    Draw();
                },
                [this](const std::string& title) {
                    title_ = title;
                    Draw();
                }};
    }

private:
    void Draw() const
    {
        if (!shown_)
            return;
        constexpr int width = 30;
        const int filled = percent_ * width / 100;
        std::fprintf(stderr, "\r\033[K%s [%s%s] %3d%%", title_.c_str(), std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), percent_);
        std::fflush(stderr);
    }

    std::string title_;
    int percent_ = 0;
    bool shown_;
};

void PrintSummary(const ImportSummary& s)
{
    std::cout << "rows read: " << s.rowsRead << "\n"
              << "inserted: " << s.inserted << "\n"
              << "already in the bank: " << s.alreadyInBank << "\n"
              << "skipped lines: " << s.skippedLines << "\n";
}

int RunImport(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--bank"});
    p.ExpectPositional(1, 1);
    const std::string bankPath = p.ValueOr("--bank", ApplicationDir() + "GameData.mdb");
    // Open the bank first, so that a missing bank is reported before any work.
    const auto bank = OpenBank(bankPath);

    QuestionImport import;
    ImportStepResult result;
    {
        TerminalProgress progress(importtext::ImportTitle);
        result = import.ImportToPreview(p.Positional()[0], progress.Callbacks());
    }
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
    "import [--bank FILE] QUESTIONFILE",
    "Adds the questions of a file of \"question|answer\" lines (GBK or UTF-8) that the bank lacks.",
    RunImport,
}};

}  // namespace
}  // namespace ql::cli
