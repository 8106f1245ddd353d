// qlq search: the keyword search of the main window, from the terminal.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "platform/ApplicationDir.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/SearchTexts.h"

#include <iostream>

namespace ql::cli {
namespace {

SearchMode ModeOption(const ArgParser& p)
{
    const int mode = p.IntValueOr("--mode", 0);
    if (mode > 2)
        throw UsageError("--mode is 0 (Chinese), 1 (pinyin initials) or 2 (full pinyin)");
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
    auto bank = OpenBank(p.ValueOr("--bank", ApplicationDir() + "GameData.mdb"));

    KeywordSearch search(*bank);
    const SearchOutcome outcome =
        search.Run(keyword, mode, [](const std::string& message) { std::cerr << message << std::endl; });
    for (const SearchHit& hit : search.Hits())
        std::cout << GbkToUtf8(hit.item) << '\t' << GbkToUtf8(hit.answer) << '\n';
    std::cout << SearchStatusText(search.Hits().size(), outcome.elapsedMs, UserDecimalSeparator()) << '\n';
    if (outcome.failure != SearchOutcome::Failure::None)
        return 2;
    return search.Hits().empty() ? 1 : 0;
}

const CommandRegistration searchCommand{{
    "search",
    "search [--bank FILE] [--mode 0|1|2] KEYWORD...",
    "Lists up to 24 questions matching the words (mode 1: pinyin initials) with their answers.",
    RunSearch,
}};

}  // namespace
}  // namespace ql::cli
