// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql::sqlite3api {

// Owns one dlopen handle of the engine library; dlclose when it goes.
class SqliteLibrary {
public:
    SqliteLibrary() = default;
    // Loads the file through the system loader; Get() is null when it failed.
    explicit SqliteLibrary(const std::string& path);
    ~SqliteLibrary();
    SqliteLibrary(SqliteLibrary&& other) noexcept;
    SqliteLibrary& operator=(SqliteLibrary&& other) noexcept;
    SqliteLibrary(const SqliteLibrary&) = delete;
    SqliteLibrary& operator=(const SqliteLibrary&) = delete;

    void* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Address of an exported symbol, or null.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace ql::sqlite3api
