// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStatement.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace ql::test {
namespace {

// Copying is refused at compile time so that each engine handle has one owner, and moves must not
// throw so that handing a handle over can never leave it owned twice or by nobody.
static_assert(!std::is_copy_constructible_v<SqliteConnection> && !std::is_copy_assignable_v<SqliteConnection>);
static_assert(!std::is_copy_constructible_v<SqliteStatement> && !std::is_copy_assignable_v<SqliteStatement>);
static_assert(std::is_nothrow_move_constructible_v<SqliteConnection>);
static_assert(std::is_nothrow_move_constructible_v<SqliteStatement>);

TEST(SqliteHandles, MovingHandsOverOwnershipAndTheLastOwnerReleases)
{
    sqlite3api::EnsureSqliteLoaded();
    SqliteConnection first;
    ASSERT_EQ(first.Open(":memory:"), SQLITE_OK);
    // The raw pointer is kept only to check that the move passes on this same connection rather
    // than opening another one.
    sqlite3* const db = first.Get();
    SqliteConnection second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), db);

    SqliteStatement stmt;
    const char* tail = nullptr;
    ASSERT_EQ(stmt.Prepare(db, "select 1; select 2", &tail), SQLITE_OK);
    // Only the first statement is prepared; the tail points just past its semicolon, so the caller
    // can prepare " select 2" next.
    EXPECT_STREQ(tail, " select 2");
    sqlite3_stmt* const handle = stmt.Get();
    {
        SqliteStatement moved;
        moved = std::move(stmt);
        EXPECT_FALSE(stmt);
        EXPECT_EQ(moved.Get(), handle);
        // While the statement lives, the connection refuses to close and stays held.
        EXPECT_EQ(second.Close(), SQLITE_BUSY);
        EXPECT_EQ(second.Get(), db);
    }
    // The moved-to owner finalised it on going out of scope.
    EXPECT_EQ(second.Close(), SQLITE_OK);
    EXPECT_FALSE(second);
}

// Text holding only blanks and a comment prepares with SQLITE_OK but yields no engine statement,
// and a syntax error yields none either, so in both cases the holder stays false.
TEST(SqliteHandles, AStatementHolderStaysEmptyForATextWithoutSql)
{
    sqlite3api::EnsureSqliteLoaded();
    SqliteConnection connection;
    ASSERT_EQ(connection.Open(":memory:"), SQLITE_OK);
    SqliteStatement stmt;
    const char* tail = nullptr;
    EXPECT_EQ(stmt.Prepare(connection.Get(), "  -- nothing", &tail), SQLITE_OK);
    EXPECT_FALSE(stmt);
    EXPECT_EQ(stmt.Prepare(connection.Get(), "select from", &tail), SQLITE_ERROR);
    EXPECT_FALSE(stmt);
}

}  // namespace
}  // namespace ql::test
