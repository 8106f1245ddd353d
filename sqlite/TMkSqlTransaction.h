// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/TMkSqlite.h"

namespace ql {

// One transaction of a database for the length of a scope: the constructor
// starts it, Commit commits it, and the destructor rolls it back unless Commit
// succeeded. The destructor never throws: when the scope is left by a
// failure, that failure is the one to report, not a rollback that failed
// after it.
class TMkSqlTransaction {
public:
    explicit TMkSqlTransaction(TMkSqlite& db) : db_(db) { db_.StartTransaction(); }
    ~TMkSqlTransaction()
    {
        if (committed_)
            return;
        try {
            db_.Rollback();
        } catch (...) {
            // The engine closes what is left of the transaction with the connection.
        }
    }
    TMkSqlTransaction(const TMkSqlTransaction&) = delete;
    TMkSqlTransaction& operator=(const TMkSqlTransaction&) = delete;

    // A commit that throws leaves the transaction to the destructor's rollback.
    void Commit()
    {
        db_.Commit();
        committed_ = true;
    }

private:
    TMkSqlite& db_;
    bool committed_ = false;
};

}  // namespace ql
