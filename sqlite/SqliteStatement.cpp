// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqliteStatement.h"

#include "sqlite/MkSqLite3Api.h"

#include <utility>

namespace ql {

SqliteStatement::~SqliteStatement() { Finalize(); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) { }

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        Finalize();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

int SqliteStatement::Prepare(sqlite3* db, const char* sql, const char** tail)
{
    // Finalising first keeps a second Prepare from leaking the statement held before.
    Finalize();
    // Length -1 makes the engine read sql up to its first zero byte.
    return sqlite3api::sqlite3_prepare(db, sql, -1, &handle_, tail);
}

void SqliteStatement::Finalize()
{
    // exchange empties the holder before the engine call, whatever that call returns.
    if (handle_)
        sqlite3api::sqlite3_finalize(std::exchange(handle_, nullptr));
}

}  // namespace ql
