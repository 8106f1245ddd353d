#include "sqlite/MkSqLite3Api.h"
#include "tests/sqlite/SqliteTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ql::test {
namespace {

using ::testing::HasSubstr;

class TMkSqliteTest : public ::testing::Test {
protected:
    TempDir dir;
    TMkSqlite db;

    void OpenFile(const std::string& name = "bank.db")
    {
        db.dbName = dir.File(name);
        db.Open();
    }
};

TEST_F(TMkSqliteTest, DefaultsMatchTheDocumentedOnes)
{
    EXPECT_EQ(db.dbName, "");
    EXPECT_FALSE(db.FullColumnNames());
    EXPECT_TRUE(db.EmptyResultSets());
    EXPECT_TRUE(db.UseDataTypes);
    EXPECT_EQ(db.StatementTimeout, -1);
    EXPECT_EQ(db.BusyRetryTimeout(), 10);
    EXPECT_FALSE(db.AutoCloseCursorsOnTrans);
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(TMkSqliteTest, OpenCreatesWritesAndReadsBackAFile)
{
    OpenFile();
    EXPECT_TRUE(db.Connected());
    db.ExecSQL("create table GameQ(Q varchar(255), A varchar(255), spell varchar(255))");
    db.ExecSQL("insert into GameQ values('q1','a1','S1'); insert into GameQ values('q2','a2','S2')");
    db.Close();
    EXPECT_FALSE(db.Connected());
    db.Open();
    EXPECT_EQ(Rows(db, "select Q, A, spell from GameQ order by Q"),
              (std::vector<std::string>{"q1|a1|S1", "q2|a2|S2"}));
}

TEST_F(TMkSqliteTest, EmptyNameOpensAPrivateMemoryDatabase)
{
    db.Open();
    db.ExecSQL("create table t(x integer)");
    TMkSqlite other;
    other.Open();
    EXPECT_EQ(ErrorOf([&] { other.Query("select * from t"); }), "1:no such table: t");
    EXPECT_EQ(Rows(db, "select count(*) from t"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace ql::test
