// SPDX-License-Identifier: GPL-3.0-or-later
// qlq sql: runs one SQL text on a bank, the way the tool runs its own.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/TerminalText.h"
#include "platform/GbkCodec.h"
#include "platform/Hex.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"

#include <iostream>

namespace ql::cli {
namespace {

// Engine storage classes, as sqlite3_column_type reports them.
constexpr int StoredBlob = 4;
constexpr int StoredNull = 5;

// A value's text in the one-row-a-line layout. Every value can be told from
// every other: a backslash, tab and line breaks inside a text are escaped, so
// NULL (\N) and a blob (\x and its bytes in hex) never look like a text.
std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return ForStdout(out);
}

// The value of column i of the current row. A blob is read as bytes whatever
// the column's declared type says, which would make the layer read it as text
// or a number.
std::string Shown(IMkSqlStmt& row, int i)
{
    const int stored = row.ColumnType(i);
    if (stored == StoredNull)
        return "\\N";
    if (stored == StoredBlob) {
        const int size = sqlite3api::sqlite3_column_bytes(row.Handle(), i);
        const auto* data = static_cast<const char*>(sqlite3api::sqlite3_column_blob(row.Handle(), i));
        return "\\x" + HexOf(std::string_view(data, data ? static_cast<size_t>(size) : 0));
    }
    const SqlVariant value = row.FieldValue(i);
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value))
        return "\\x" + HexOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return Escaped(GbkToUtf8(VarToStr(value)));
}

void PrintResult(IMkSqlStmt& result)
{
    const int columns = result.FieldCount();
    if (columns == 0)
        return;
    for (int i = 0; i < columns; ++i)
        std::cout << (i ? "\t" : "") << Escaped(GbkToUtf8(result.FieldDef(i)->Name));
    std::cout << '\n';
    for (; !result.Eof(); result.Next()) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << Shown(result, i);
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
        throw UsageError(clitext::TwoBanks);
    const auto path = bankOption ? bankOption : dbOption;
    if (!path)
        throw UsageError(clitext::BankRequired);
    const std::string sql = GbkArgument(p.Positional()[0], clitext::SqlWhat);
    // OpenBank refuses a missing file instead of letting the engine create an empty one.
    auto db = OpenBank(*path);
    // Row by row, so that each value is read with the engine's own storage class.
    const IMkSqlStmtPtr result = db->CreateStmt();
    result->SetIsCursor(true);
    result->Open(sql);
    PrintResult(*result);
    return 0;
}

const CommandRegistration sqlCommand{{
    "sql",
    "sql --bank FILE [--] SQL",
    "Runs SQL (converted to GBK) on the bank FILE and prints the column names and the rows,"
    " tab-separated, as UTF-8. --db FILE is the same as --bank FILE.",
    "Each row is one line of tab-separated values. So that every value can be told apart:\n"
    "  NULL            prints as \\N\n"
    "  a blob          prints as \\x and its bytes in hex (\\x00FF41), whatever the column's\n"
    "                  declared type\n"
    "  inside a text   a backslash prints as \\\\, a tab as \\t, a line feed as \\n, a\n"
    "                  carriage return as \\r; so the text 'NULL' prints as NULL and '\\N' as \\\\N\n"
    "Numbers print as numbers; a statement without a result (insert, update) prints nothing.",
    RunSql,
}};

}  // namespace
}  // namespace ql::cli
