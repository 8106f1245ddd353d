// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questionbank/GbkLike.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace ql::bench {

// A connection through the engine's own C API, for the references the tool is
// measured against and for making banks fast; closed with the object.
class RawDb {
public:
    // openFlags: SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE; gbkLike puts
    // the GBK-aware like() in place of the built-in one.
    RawDb(const std::string& path, int openFlags, bool gbkLike = false)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, openFlags, nullptr) != SQLITE_OK ||
            (gbkLike && CreateGbkLikeFunction(db_) != SQLITE_OK)) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("open " + path + ": " + message);
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* Get() const { return db_; }
    // The engine's last error, after what failed.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace ql::bench
