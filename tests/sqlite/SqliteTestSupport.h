// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/MkSqLite3.h"
#include "tests/support/TempDir.h"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace ql::test {

// Records every SQL text the engine starts on a connection (sqlite3_trace_v2
// of the linked engine, which is the same library the layer loaded).
class SqlTrace {
public:
    explicit SqlTrace(sqlite3* db) : db_(db) { ::sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &SqlTrace::OnTrace, this); }
    ~SqlTrace() { ::sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    SqlTrace(const SqlTrace&) = delete;
    SqlTrace& operator=(const SqlTrace&) = delete;

    std::vector<std::string> Take() { return std::exchange(texts_, {}); }

private:
    static int OnTrace(unsigned, void* self, void*, void* text)
    {
        static_cast<SqlTrace*>(self)->texts_.emplace_back(static_cast<const char*>(text));
        return 0;
    }
    sqlite3* db_;
    std::vector<std::string> texts_;
};

// Text of a field value, for compact expectations.
inline std::string Text(const SqlVariant& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    std::string kind = "<";
    kind += VarTypeName(v);
    kind += '>';
    return kind;
}

// Runs a query and collects every row as text fields joined by "|".
inline std::vector<std::string> Rows(TMkSqlite& db, const std::string& sql)
{
    std::vector<std::string> rows;
    for (IMkSqlStmtPtr q = db.Query(sql); !q->Eof(); q->Next()) {
        std::string row;
        for (int i = 0; i < q->FieldCount(); ++i) {
            const SqlVariant v = q->FieldValue(i);
            if (i > 0)
                row += '|';
            row += VarIsNull(v) ? std::string("NULL") : VarToStr(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// Message of the EMkSqlError a call throws, or "" when it does not throw.
template <class F>
std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (const EMkSqlError& e) {
        return e.what();
    }
    return {};
}

}  // namespace ql::test
