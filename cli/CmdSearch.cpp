// qlq search: the keyword search of the main window, from the terminal.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "cli/TerminalText.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/SearchTexts.h"

#include <iostream>

namespace ql::cli {
namespace {

SearchMode ModeOption(const ArgParser& p)
{
    const int mode = p.IntValueOr("--mode", SearchByChinese);
    if (!IsSearchMode(mode))
        throw UsageError("--mode is 0 (Chinese), 1 (pinyin initials) or 2 (full pinyin, searches the question text)");
    return static_cast<SearchMode>(mode);
}

// The words of the command line joined by one blank, as GBK.
std::string KeywordOf(const std::vector<std::string>& words)
{
    std::string keyword;
    for (const std::string& w : words)
        keyword += (keyword.empty() ? "" : " ") + w;
    std::string gbk = Utf8ToGbk(keyword);
    if (PrepareKeyword(gbk).empty())
        throw UsageError("the keyword is empty");
    return gbk;
}

int RunSearch(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--bank", "--mode"});
    p.ExpectPositional(1, SIZE_MAX);
    const SearchMode mode = ModeOption(p);
    const std::string keyword = KeywordOf(p.Positional());
    auto bank = OpenBank(p.ValueOr("--bank", DefaultBankPath()));

    KeywordSearch search(*bank);
    const SearchOutcome outcome =
        search.Run(keyword, mode, [](const std::string& message) { std::cerr << message << std::endl; });
    for (const SearchHit& hit : search.Hits())
        std::cout << ForStdout(GbkToUtf8(hit.item)) << '\t' << ForStdout(GbkToUtf8(hit.answer)) << '\n';
    std::cout << SearchStatusText(search.Hits().size(), outcome.elapsedMs, UserDecimalSeparator()) << '\n';
    if (outcome.failure != SearchOutcome::Failure::None)
        return 2;
    return search.Hits().empty() ? 1 : 0;
}

const CommandRegistration searchCommand{{
    "search",
    "search [--bank FILE] [--mode 0|1|2] KEYWORD...",
    "Lists up to 24 questions matching the words with their answers. Mode 0 searches the question"
    " text, 1 the pinyin initials, 2 (full pinyin) the question text as mode 0 does: the bank keeps"
    " no full pinyin.",
    RunSearch,
}};

}  // namespace
}  // namespace ql::cli
