// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqliteLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace ql::sqlite3api {

// RTLD_NOW resolves every symbol before dlopen returns, so an incomplete library fails here with a
// null handle; RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
SqliteLibrary::SqliteLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) { }

SqliteLibrary::~SqliteLibrary()
{
    if (handle_)
        dlclose(handle_);
}

SqliteLibrary::SqliteLibrary(SqliteLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) { }

SqliteLibrary& SqliteLibrary::operator=(SqliteLibrary&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// An unloaded library answers every lookup with null.
void* SqliteLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace ql::sqlite3api
