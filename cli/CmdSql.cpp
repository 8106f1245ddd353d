// qlq sql: runs one SQL text on a bank, the way the tool runs its own.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "cli/TerminalText.h"
#include "platform/GbkCodec.h"
#include "platform/Hex.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"

#include <iostream>

namespace ql::cli {
namespace {

// Tabs and line breaks inside a value would break the one-line-per-row
// layout; other control characters are made visible on a terminal.
std::string OneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return ForStdout(out);
}

std::string Shown(const SqlVariant& value)
{
    if (VarIsNull(value))
        return "NULL";
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value))
        return HexOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return OneLine(GbkToUtf8(VarToStr(value)));
}

void PrintResult(IMkSqlStmt& result)
{
    const int columns = result.FieldCount();
    if (columns == 0)
        return;
    for (int i = 0; i < columns; ++i)
        std::cout << (i ? "\t" : "") << OneLine(GbkToUtf8(result.FieldDef(i)->Name));
    std::cout << '\n';
    for (; !result.Eof(); result.Next()) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << Shown(result.FieldValue(i));
        std::cout << '\n';
    }
}

int RunSql(const std::vector<std::string>& args)
{
    // --bank as for every other command; --db, its first name, still works.
    ArgParser p(args, {"--bank", "--db"});
    p.ExpectPositional(1, 1);
    const auto bankOption = p.Value("--bank");
    const auto dbOption = p.Value("--db");
    if (bankOption && dbOption && *bankOption != *dbOption)
        throw UsageError("--bank and --db name two different files");
    const auto path = bankOption ? bankOption : dbOption;
    if (!path)
        throw UsageError("--bank FILE is required");
    // OpenBank refuses a missing file instead of letting the engine create an empty one.
    auto db = OpenBank(*path);
    PrintResult(*db->Query(Utf8ToGbk(p.Positional()[0])));
    return 0;
}

const CommandRegistration sqlCommand{{
    "sql",
    "sql --bank FILE SQL",
    "Runs SQL (converted to GBK) on the bank FILE and prints the column names and the rows,"
    " tab-separated, as UTF-8; NULL as NULL, blobs as hex. --db FILE is the same as --bank FILE.",
    RunSql,
}};

}  // namespace
}  // namespace ql::cli
