// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct sqlite3;

namespace ql {

// Owns one engine connection; the destructor closes a connection still held.
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Opens name (UTF-8) into this holder, which must be empty; returns the
    // engine's result. The engine may hand out a handle even when it fails;
    // the holder keeps it so its message can be read and it is released later.
    int Open(const char* name);

    // sqlite3_close on the held connection; returns its result. Only a closed
    // connection leaves the holder: one the engine refuses to close (a
    // statement of it is still alive) stays held, so its message can be read
    // and the close tried again later instead of the connection leaking.
    int Close();

private:
    sqlite3* handle_ = nullptr;
};

}  // namespace ql
