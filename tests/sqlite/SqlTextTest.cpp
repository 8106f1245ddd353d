// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqlText.h"
#include "tests/sqlite/SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ql::test {
namespace {

// Each value, placed as a literal into a statement of several, arrives as
// exactly that one value, and nothing of it runs as SQL.
TEST(SqlStringLiteral, EveryValueArrivesWholeAndNothingOfItRuns)
{
    TempDir dir;
    TMkSqlite db;
    db.dbName = dir.File("t.db");
    db.Open();
    db.ExecSQL("create table t(v text)");
    const std::string values[] = {
        "",
        "plain",
        "it's",
        "''",
        "x'); drop table t; --",
        "a' || 'b",
        "\xB4\xB2\xC7\xB0",  // GBK 床前: high bytes pass unchanged
        "\\' \" ;",
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        db.ExecSQL("delete from t; insert into t values(" + SqlStringLiteral(v) + "); select 1");
        EXPECT_EQ(Rows(db, "select v from t"), std::vector<std::string>{v});
        EXPECT_EQ(SqlStringLiteral(v), "'" + SqlStringBody(v) + "'");
    }
}

TEST(SqlStringLiteral, ANulByteIsRefused)
{
    EXPECT_THROW(SqlStringBody(std::string("a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(SqlStringLiteral(std::string(1, '\0')), std::invalid_argument);
}

}  // namespace
}  // namespace ql::test
