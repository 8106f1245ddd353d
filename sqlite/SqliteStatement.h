// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct sqlite3;
struct sqlite3_stmt;

namespace ql {

// Owns one prepared engine statement; the destructor finalises it.
class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Prepares the first statement of sql into this holder (finalising what
    // it held); returns the engine's result and where the rest of the text
    // starts. The holder stays empty when the text held no statement.
    int Prepare(sqlite3* db, const char* sql, const char** tail);

    // sqlite3_finalize, result ignored; the holder is empty afterwards.
    void Finalize();

private:
    sqlite3_stmt* handle_ = nullptr;
};

}  // namespace ql
