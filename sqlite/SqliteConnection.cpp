// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqliteConnection.h"

#include "sqlite/MkSqLite3Api.h"

#include <utility>

namespace ql {

SqliteConnection::~SqliteConnection()
{
    if (handle_)
        sqlite3api::sqlite3_close(handle_);
}

// The source is emptied, so only this holder ever closes the connection.
SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr))
{ }

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept
{
    // A self-move would otherwise close the handle and then keep the closed pointer.
    if (this != &other) {
        // The close result of the connection held before is dropped.
        if (handle_)
            sqlite3api::sqlite3_close(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

int SqliteConnection::Open(const char* name) { return sqlite3api::sqlite3_open(name, &handle_); }

int SqliteConnection::Close()
{
    if (!handle_)
        return SQLITE_OK;
    const int result = sqlite3api::sqlite3_close(handle_);
    if (result == SQLITE_OK)
        handle_ = nullptr;
    return result;
}

}  // namespace ql
