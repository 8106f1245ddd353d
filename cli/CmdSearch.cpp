// SPDX-License-Identifier: GPL-3.0-or-later
// qlq search: the keyword search of the main window, from the terminal.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/JsonLine.h"
#include "cli/TerminalText.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/BankFile.h"
#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/SearchTexts.h"
#include "sqlite/MkSqLite3.h"

#include <iostream>

namespace ql::cli {
namespace {

SearchMode ModeOption(const ArgParser& p)
{
    // The mode defaults to SearchByChinese. IntValueOr already refuses "x" or "-1", and
    // IsSearchMode then refuses a number such as 3 with the BadMode message.
    const int mode = p.IntValueOr("--mode", SearchByChinese);
    if (!IsSearchMode(mode))
        throw UsageError(clitext::BadMode);
    return static_cast<SearchMode>(mode);
}

// The words of the command line joined by one blank, as GBK.
std::string KeywordOf(const std::vector<std::string>& words)
{
    // For example, the words 明 and 月 become "明 月", and the whole text is converted to GBK once.
    std::string keyword;
    for (const std::string& w : words)
        keyword += (keyword.empty() ? "" : " ") + w;
    std::string gbk = GbkArgument(keyword, clitext::KeywordWhat);
    // Emptiness is judged on the prepared keyword, but the unprepared GBK text is what the search
    // receives.
    if (PrepareKeyword(gbk).empty())
        throw UsageError(clitext::EmptyKeyword);
    return gbk;
}

// The stored spell code of a listed question (the search reads Q and A
// only); empty when the row has none.
std::string StoredSpell(TMkSqlite& bank, const std::string& question)
{
    // The question is bound as a parameter, so quotes in it need no escaping; with duplicate
    // questions, the first row found supplies the spell.
    const TMkSqlParamList params{{"", TmkSqlFieldType::String, question, false}};
    const IMkSqlStmtPtr row = bank.Query("select spell from GameQ where Q = ? limit 1", &params);
    // A missing row and a NULL spell both give the empty string.
    return row->Eof() || row->FieldIsNull(0) ? std::string() : VarToStr(row->FieldValue(0));
}

int RunSearch(const std::vector<std::string>& args)
{
    // The options, the mode and the keyword are all checked before the bank is opened, so usage
    // errors come first.
    ArgParser p(args, {"--bank", "--mode"}, {"--json", "--no-cache"});
    p.ExpectPositional(1, SIZE_MAX);
    const SearchMode mode = ModeOption(p);
    const std::string keyword = KeywordOf(p.Positional());
    auto bank = OpenBank(p.ValueOr("--bank", DefaultBankPath()));

    KeywordSearch search(*bank);
    if (!p.Has("--no-cache")) {
        // Without the column cache, or when loading it throws, the search runs on the bank alone.
        try {
            search.UseColumns(LoadColumns(*bank));
        } catch (const std::exception&) {
            // A bank that cannot be read now is the search's to report.
        }
    }
    // The search's messages go to standard error as they arrive, and endl flushes each one.
    const SearchOutcome outcome =
        search.Run(keyword, mode, [](const std::string& message) { std::cerr << message << std::endl; });
    for (const SearchHit& hit : search.Hits()) {
        // JSON output costs one extra query per hit to fetch the spell, which the search does not
        // read; plain output prints the hit's item text instead of its question.
        if (p.Has("--json"))
            std::cout << HitJsonLine(GbkToUtf8(hit.question), GbkToUtf8(hit.answer),
                                     GbkToUtf8(StoredSpell(*bank, hit.question)))
                      << '\n';
        else
            std::cout << ForStdout(GbkToUtf8(hit.item)) << '\t' << ForStdout(GbkToUtf8(hit.answer)) << '\n';
    }
    // Standard output is flushed before the status line, so the hits come before it when both
    // streams share a terminal.
    std::cout.flush();
    std::cerr << SearchStatusText(search.Hits().size(), outcome.elapsedMs, UserDecimalSeparator()) << '\n';
    // A failure gives 2 even if some hits were listed; otherwise 1 for no hits and 0 for any.
    if (outcome.failure != SearchOutcome::Failure::None)
        return 2;
    return search.Hits().empty() ? 1 : 0;
}

const CommandRegistration searchCommand{{
    "search",
    "search [--bank FILE] [--mode 0|1|2] [--json] [--no-cache] [--] KEYWORD...",
    "Lists up to 24 questions matching the words with their answers. Mode 0 searches the question"
    " text, 1 the pinyin initials, 2 (full pinyin) the question text as mode 0 does: the bank keeps"
    " no full pinyin.",
    "  --bank FILE  the question bank (default: GameData.mdb beside qlq; installed,\n"
    "               the user's own ~/.local/share/qlquery/GameData.mdb)\n"
    "  --mode M     0 by Chinese characters (default), 1 by pinyin initials, 2 by full pinyin\n"
    "  --json       one JSON object a line per hit, keys in this order:\n"
    "               {\"question\": ..., \"answer\": ..., \"spell\": ...}\n"
    "  --no-cache   search through the database engine alone\n\n"
    "The words are joined by one blank; a blank matches anything in between. Standard output\n"
    "has one line per hit, \"N)question<TAB>answer\" (or the JSON), so `qlq search 明月 | wc -l`\n"
    "counts them; the line \"找到N条记录 耗时S秒\" or \"未找到相关记录! 耗时S秒\" goes to\n"
    "standard error. Exit 0 when something was found, 1 when nothing, 2 on an error.\n\n"
    "A bank of 2 MiB or more is searched through a copy of its question and spell columns with\n"
    "an index, kept in $XDG_CACHE_HOME/qlquery/ (default ~/.cache/qlquery/): made by the first\n"
    "search and used while it matches the bank. Rows an import adds are kept beside it; after\n"
    "another program's write one walk over the bank tells added rows (kept beside it too) from\n"
    "changed or deleted ones (the copy is made again).",
    RunSearch,
}};

}  // namespace
}  // namespace ql::cli
