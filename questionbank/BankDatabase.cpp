// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/BankDatabase.h"

#include "questionbank/BankSchema.h"
#include "questionbank/GbkLike.h"
#include "sqlite/MkSqLite3.h"

#include <filesystem>
#include <system_error>

namespace ql {
namespace {

namespace fs = std::filesystem;

void RequireExistingFile(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found || path.empty())
        throw EBankError("找不到题库: " + path);
    if (st.type() == fs::file_type::directory)
        throw EBankError("题库是目录而不是文件: " + path);
    // Anything else the status could not tell (say, no permission to look) is
    // left for the engine to report.
    if (!ec && st.type() != fs::file_type::regular)
        throw EBankError("题库不是普通文件: " + path);
}

void RequireNothingAt(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (path.empty() || st.type() != fs::file_type::not_found)
        throw EBankError("文件已存在, 不会覆盖: " + path);
}

void WriteSchema(TMkSqlite& db)
{
    TMkSqlTransaction transaction(db);
    for (std::string_view sql : BankSchema::Statements)
        db.ExecSQL(std::string(sql));
    transaction.Commit();
}

}  // namespace

std::unique_ptr<TMkSqlite> OpenBank(const std::string& path)
{
    RequireExistingFile(path);
    auto bank = std::make_unique<TMkSqlite>();
    bank->dbName = path;
    bank->Open();
    // The engine opens any file lazily; reading the schema now turns a file
    // that is no database into an error here rather than at the first search.
    bank->Query("select count(*) from sqlite_master");
    UseGbkLike(*bank);
    return bank;
}

std::unique_ptr<TMkSqlite> CreateBank(const std::string& path)
{
    RequireNothingAt(path);
    try {
        TMkSqlite db;
        db.dbName = path;
        db.Open();
        WriteSchema(db);
        db.Close();
    } catch (...) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw;
    }
    return OpenBank(path);
}

}  // namespace ql
