// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ql::test {
namespace {

// The bank is built with plain SQL rather than CreateBank, so the schema, including the pic blob
// column, is exactly the one written here.
class QlqSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dbName has to be set before Open, because the database is opened from it.
        bank = dir.File("GameData.mdb");
        TMkSqlite db;
        db.dbName = bank;
        db.Open();
        db.ExecSQL("create table GameQ(Q varchar(255), A varchar(255), spell varchar(255), pic blob)");
        // The whole SQL text is converted to GBK, so the Chinese values are stored as GBK bytes.
        // The second row holds a tab, a NULL answer, an empty spell and a NULL picture.
        db.ExecSQL(Utf8ToGbk("insert into GameQ values('床前明月光的下一句', '疑是地上霜', 'CQMYGDXYJ', x'00FF');"
                             "insert into GameQ values('line\tone', NULL, '', NULL)"));
    }
    // Sql passes the bank through --db, the alternative spelling of --bank.
    ProcessResult Sql(const std::string& sql) { return RunProcess("qlq", {"sql", "--db", bank, sql}); }

    TempDir dir;
    std::string bank;
};

TEST_F(QlqSql, PrintsColumnNamesAndRowsAsUtf8)
{
    // The header row is the column names, or the alias for an expression. Fields are separated by
    // tabs, and the stored GBK text prints as UTF-8.
    const auto r = Sql("select Q, A, spell, pic, 1 + 1 as two from GameQ order by rowid");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The blob prints as \x followed by upper-case hex. The tab inside a text becomes \t, so it
    // cannot be mistaken for a field separator. NULL prints as \N, and an empty text prints as an
    // empty field.
    EXPECT_EQ(r.out, "Q\tA\tspell\tpic\ttwo\n"
                     "床前明月光的下一句\t疑是地上霜\tCQMYGDXYJ\t\\x00FF\t2\n"
                     "line\\tone\t\\N\t\t\\N\t2\n");
    // A successful query writes nothing to stderr.
    EXPECT_EQ(r.err, "");
}

// A blob is hex whether its column is declared blob, text, integer or not at
// all; NULL, the text 'NULL', an empty text and texts holding backslashes
// and line breaks all print differently.
TEST_F(QlqSql, EveryValuePrintsDistinctly)
{
    // The three columns are declared text, integer and without a type, so the blob rule is checked
    // under each kind of declaration.
    OpenBank(bank)->ExecSQL("create table T(t text, i integer, u);"
                            "insert into T values(x'00ff41', x'00ff41', x'00ff41');"
                            "insert into T values(NULL, NULL, 'NULL');"
                            "insert into T values('\\N', 2.5, 'a' || char(92) || 'n' || char(10) || 'b');"
                            "insert into T values('', 7, x'')");
    const auto r = Sql("select t, i, u from T order by rowid");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The text \N prints with its backslash doubled, so it differs from NULL (\N) and from the
    // text NULL. In u, the backslash doubles and the line break becomes \n. The empty blob prints
    // as just \x, while the empty text prints as nothing.
    EXPECT_EQ(r.out, "t\ti\tu\n"
                     "\\x00FF41\t\\x00FF41\t\\x00FF41\n"
                     "\\N\t\\N\tNULL\n"
                     "\\\\N\t2\ta\\\\n\\nb\n"
                     "\t7\t\\x\n");
    // A column without an alias is named by its SQL text.
    EXPECT_EQ(Sql("select x'00ff41'").out, "x'00ff41'\n\\x00FF41\n");
    const auto help = RunProcess("qlq", {"sql", "--help"});
    EXPECT_NE(help.out.find("NULL            prints as \\N"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("prints as \\x and its bytes in hex"), std::string::npos) << help.out;
}

TEST_F(QlqSql, TheSqlTextReachesTheBankAsGbk)
{
    // The UTF-8 literal in the query has to become GBK before it can equal the stored bytes. The
    // answer comes back as UTF-8.
    const auto r = Sql("select A from GameQ where Q = '床前明月光的下一句'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "A\n疑是地上霜\n");
    // LIKE on GBK text finds the question too
    EXPECT_EQ(Sql("select spell from GameQ where Q like '%明月%'").out, "spell\nCQMYGDXYJ\n");
}

TEST_F(QlqSql, WritesStayInTheBankAndPrintNothing)
{
    // An insert prints neither a header nor a row count.
    const auto insert = Sql("insert into GameQ(Q, A) values('新题', '新答')");
    EXPECT_EQ(insert.exitCode, 0) << insert.err;
    EXPECT_EQ(insert.out, "");
    // The count rises from the two fixture rows to 3.
    EXPECT_EQ(Sql("select count(*) from GameQ").out, "count(*)\n3\n");
    // A query with no rows still prints its header, so an empty result differs from a write.
    EXPECT_EQ(Sql("select Q from GameQ where Q = '不存在'").out, "Q\n");
}

TEST_F(QlqSql, FailuresExitWithTwoAndTheMessage)
{
    const auto bad = Sql("select * from nope");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    // The error prints as SQLite's result code, a colon and its message, with nothing on stdout.
    EXPECT_EQ(bad.err, "1:no such table: nope\n");

    // The missing bank's message contains its path, and the failed open creates no file.
    const std::string missing = dir.File("missing.mdb");
    const auto notThere = RunProcess("qlq", {"sql", "--db", missing, "select 1"});
    EXPECT_EQ(notThere.exitCode, 2);
    EXPECT_NE(notThere.err.find(missing), std::string::npos) << notThere.err;
    EXPECT_FALSE(std::filesystem::exists(missing));

    // 2048 bytes of text are enough for SQLite to reject the file. 26 is its not-a-database result
    // code.
    const auto text = RunProcess("qlq", {"sql", "--db", dir.Write("notes.txt", std::string(2048, 'x')), "select 1"});
    EXPECT_EQ(text.exitCode, 2);
    EXPECT_EQ(text.err, "26:file is not a database\n");

    // Without --bank or --db, the usage line is printed, and it names the --bank form.
    const auto noDb = RunProcess("qlq", {"sql", "select 1"});
    EXPECT_EQ(noDb.exitCode, 2);
    EXPECT_NE(noDb.err.find("用法: qlq sql --bank FILE [--] SQL"), std::string::npos) << noDb.err;

    // Giving both options is refused even though one of them names a valid bank.
    const auto twoBanks = RunProcess("qlq", {"sql", "--bank", bank, "--db", missing, "select 1"});
    EXPECT_EQ(twoBanks.exitCode, 2);
    EXPECT_NE(twoBanks.err.find("--bank 与 --db"), std::string::npos) << twoBanks.err;
}

TEST_F(QlqSql, TakesTheBankAsEveryOtherCommandDoes)
{
    // --bank works for sql just as it does for search.
    const auto r = RunProcess("qlq", {"sql", "--bank", bank, "select count(*) from GameQ"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "count(*)\n2\n");
    // The top-level help text states that the two options are the same.
    EXPECT_NE(RunProcess("qlq", {"--help"}).out.find("--db FILE is the same as --bank FILE"), std::string::npos);
}

}  // namespace
}  // namespace ql::test
