// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkCodec.h"
#include "tests/sqlite/SqliteTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <thread>

namespace ql::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Each test gets a fresh temporary directory for bank files and a closed TMkSqlite.
class TMkSqliteTest : public ::testing::Test {
protected:
    TempDir dir;
    TMkSqlite db;

    void OpenFile(const std::string& name = "bank.db")
    {
        // dbName must be set before Open; later Opens reuse it.
        db.dbName = dir.File(name);
        db.Open();
    }
    std::string Pragma(const std::string& name) { return Rows(db, "PRAGMA " + name).at(0); }
    // Opens reader on db's file in the middle of reading t: its shared lock
    // keeps a commit of db busy while the cursor lives.
    IMkSqlStmtPtr ReadHalfway(TMkSqlite& reader)
    {
        reader.dbName = db.dbName;
        reader.Open();
        IMkSqlStmtPtr reading = reader.CreateStmt();
        reading->SetIsCursor(true);
        // The cursor is left unfinished on purpose: reading it to the end would release its engine
        // statement, and with it the read lock.
        reading->Open("select x from t");
        return reading;
    }
    // Runs the statements inside a TMkSqlTransaction and commits; the failure, "" for none.
    std::string GuardedSave(std::initializer_list<const char*> statements)
    {
        return ErrorOf([&] {
            // If a statement throws, Commit is skipped and the guard rolls back as the scope
            // unwinds; ErrorOf then reports the first exception.
            TMkSqlTransaction transaction(db);
            for (const char* sql : statements)
                db.ExecSQL(sql);
            transaction.Commit();
        });
    }
};

TEST_F(TMkSqliteTest, DefaultsMatchTheDocumentedOnes)
{
    EXPECT_EQ(db.dbName, "");
    EXPECT_FALSE(db.FullColumnNames());
    EXPECT_TRUE(db.EmptyResultSets());
    EXPECT_TRUE(db.UseDataTypes);
    // Both timeouts are in milliseconds, as the busy tests measure.
    EXPECT_EQ(db.StatementTimeout, 5000);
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
    db.Close();  // closing a closed object does nothing
    // A second Open reuses the kept dbName, so the rows written before Close come back.
    db.Open();
    EXPECT_THAT(Rows(db, "select Q, A, spell from GameQ order by Q"), ElementsAre("q1|a1|S1", "q2|a2|S2"));
}

TEST_F(TMkSqliteTest, EmptyNameOpensAPrivateMemoryDatabase)
{
    // With no name, every object gets its own memory database: the other one cannot see t, and
    // nothing is written to the directory.
    db.Open();
    db.ExecSQL("create table t(x integer)");
    TMkSqlite other;
    other.Open();
    EXPECT_EQ(ErrorOf([&] { other.Query("select * from t"); }), "1:no such table: t");
    EXPECT_THAT(Rows(db, "select count(*) from t"), ElementsAre("0"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(TMkSqliteTest, OpenAgainClosesTheOldConnectionWithItsCursors)
{
    OpenFile("a.db");
    db.ExecSQL("create table a(x); insert into a values(1)");
    IMkSqlStmtPtr cursor = db.CreateStmt();
    cursor->SetIsCursor(true);
    cursor->Open("select x from a");
    ASSERT_TRUE(cursor->Active());
    ASSERT_NE(cursor->Handle(), nullptr);

    // Opening another file closes the old connection first, together with its open cursors, so the
    // cursor loses its handle and a is gone.
    OpenFile("b.db");
    EXPECT_FALSE(cursor->Active());
    EXPECT_TRUE(cursor->Eof());
    EXPECT_EQ(cursor->Handle(), nullptr);
    EXPECT_EQ(ErrorOf([&] { db.Query("select x from a"); }), "1:no such table: a");
}

TEST_F(TMkSqliteTest, EverythingNeedingTheConnectionFailsWhileClosed)
{
    // Each call that needs a live connection raises the same message.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"ExecSQL", [&] { db.ExecSQL("select 1"); }},
        {"Exec", [&] { db.Exec("select 1"); }},
        {"Handle", [&] { db.Handle(); }},
        {"SetPragma", [&] { db.SetPragma("full_column_names", true); }},
        {"StartTransaction", [&] { db.StartTransaction(); }},
        {"Query", [&] { db.Query("select 1"); }},
    };
    // The second round proves that Close returns the object to the unopened state, with depth 0.
    for (int round = 0; round < 2; ++round) {  // before the first Open and after a Close
        for (const auto& [name, call] : calls)
            EXPECT_EQ(ErrorOf(call), "Database is closed") << name << " " << round;
        EXPECT_EQ(db.TransactionDepth(), 0);
        db.Open();
        db.Close();
    }
}

TEST_F(TMkSqliteTest, QueryHandsOutTheStatementEvenWhenItsOpenFails)
{
    db.Open();
    IMkSqlStmtPtr stmt;
    // The statement is handed out before Open fails, so the caller can inspect it, and it still
    // points at its database.
    EXPECT_EQ(ErrorOf([&] { db.Query("select * from missing", nullptr, stmt); }), "1:no such table: missing");
    ASSERT_TRUE(stmt);
    EXPECT_FALSE(stmt->Active());
    EXPECT_EQ(stmt->Database(), &db);
}

TEST_F(TMkSqliteTest, ExecReturnsTheEngineCodeAndExecSqlRaisesIt)
{
    db.Open();
    // Exec returns the engine code (0 SQLITE_OK, 1 SQLITE_ERROR) while ExecSQL raises it as
    // "code:message". CheckResult passes 0 and raises any other code with that prefix.
    EXPECT_EQ(db.Exec("create table t(x)"), 0);
    EXPECT_EQ(db.Exec("this is not sql"), 1);
    EXPECT_EQ(ErrorOf([&] { db.ExecSQL("this is not sql"); }), "1:near \"this\": syntax error");
    EXPECT_NO_THROW(db.CheckResult(0));
    EXPECT_THAT(ErrorOf([&] { db.CheckResult(5); }), StartsWith("5:"));
}

TEST_F(TMkSqliteTest, EngineMessagesEchoingGbkTextAreConvertedToUtf8)
{
    db.Open();
    // The engine echoes the GBK table name in its message, and the layer converts that message to
    // UTF-8.
    EXPECT_EQ(ErrorOf([&] { db.Query(Utf8ToGbk("select * from 题库")); }), "1:no such table: 题库");
}

// Unusable banks surface as the engine's "code:message", and the object stays usable.
struct BadBank {
    const char* what;
    // Builds the unusable bank inside the temporary directory and returns its path.
    std::function<std::string(const TempDir&)> make;  // path of the bad bank
    const char* message;
};
void PrintTo(const BadBank& c, std::ostream* os) { *os << c.what; }

class BadBankTest : public TMkSqliteTest, public ::testing::WithParamInterface<BadBank> { };

TEST_P(BadBankTest, FailsWithTheEngineMessageAndTheObjectStaysUsable)
{
    // The good bank is made by a separate object in its own scope, so it is closed before the test
    // opens anything.
    const std::string good = dir.File("good.db");
    {
        TMkSqlite setup;
        setup.dbName = good;
        setup.Open();
        setup.ExecSQL("create table GameQ(Q varchar(255))");
        setup.ExecSQL("insert into GameQ values('ok')");
    }
    db.dbName = GetParam().make(dir);
    // Open and Query run in one call, so the case does not depend on which of them reports the
    // failure.
    EXPECT_EQ(ErrorOf([&] {
                  db.Open();
                  db.Query("select Q from GameQ");
              }),
              GetParam().message);

    // The failure leaves the object usable: the same object then opens the good bank.
    db.dbName = good;
    db.Open();
    EXPECT_THAT(Rows(db, "select Q from GameQ"), ElementsAre("ok"));
}

// 14 is SQLITE_CANTOPEN, 26 is SQLITE_NOTADB, and 1 is SQLITE_ERROR. Fills the file with 4096
// bytes of 'x', which is not a database header.
INSTANTIATE_TEST_SUITE_P(
    Open, BadBankTest,
    ::testing::Values(BadBank{"Directory",
                              [](const TempDir& d) {
                                  std::filesystem::create_directory(d.File("dir.mdb"));
                                  return d.File("dir.mdb");
                              },
                              "14:unable to open database file"},
                      BadBank{"MissingFolder", [](const TempDir& d) { return d.File("no/such/folder/bank.db"); },
                              "14:unable to open database file"},
                      BadBank{"NotADatabase",
                              [](const TempDir& d) { return d.Write("text.mdb", std::string(4096, 'x')); },
                              "26:file is not a database"},
                      BadBank{"MissingTable",
                              [](const TempDir& d) {
                                  TMkSqlite other;
                                  other.dbName = d.File("other.db");
                                  other.Open();
                                  other.ExecSQL("create table Other(x)");
                                  return other.dbName;
                              },
                              "1:no such table: GameQ"}),
    [](const auto& tc) { return std::string(tc.param.what); });

TEST_F(TMkSqliteTest, OpenAppliesOnlyTheSwitchesThatAreOn)
{
    db.Open();
    EXPECT_EQ(Pragma("empty_result_callbacks"), "1");
    EXPECT_EQ(Pragma("full_column_names"), "0");

    // Setters on an open connection apply at once.
    db.SetFullColumnNames(true);
    db.SetEmptyResultSets(false);
    EXPECT_EQ(Pragma("full_column_names"), "1");
    EXPECT_EQ(Pragma("empty_result_callbacks"), "0");

    // On a closed object they only store; the next Open applies them.
    db.Close();
    db.SetEmptyResultSets(true);
    db.SetFullColumnNames(false);
    EXPECT_TRUE(db.EmptyResultSets());
    EXPECT_FALSE(db.FullColumnNames());
    db.Open();
    EXPECT_EQ(Pragma("empty_result_callbacks"), "1");
    EXPECT_EQ(Pragma("full_column_names"), "0");

    db.Close();
    db.SetEmptyResultSets(false);
    db.SetFullColumnNames(true);
    db.Open();
    EXPECT_EQ(Pragma("empty_result_callbacks"), "0");
    EXPECT_EQ(Pragma("full_column_names"), "1");
}

// Counts setup runs across the test; reset at the start of the test that uses it.
int setupRuns = 0;
void CountingSetup(TMkSqlite& db)
{
    // Handle raises on a closed object, so this call would fail if a setup ever ran without a
    // connection.
    db.Handle();  // only ever called with a connection
    ++setupRuns;
}
void RefusedSetup(TMkSqlite&) { throw EMkSqlError("refused"); }

TEST_F(TMkSqliteTest, AConnectionSetupRunsOnTheOpenConnectionOnceAndOnEveryLaterOne)
{
    setupRuns = 0;
    // Registering on a closed object only stores the setup. Registering it again while open does
    // not repeat it on the same connection, and each later Open runs it once.
    db.UseOnEveryConnection(&CountingSetup);  // closed: nothing to do yet
    EXPECT_EQ(setupRuns, 0);
    db.Open();
    EXPECT_EQ(setupRuns, 1);
    db.UseOnEveryConnection(&CountingSetup);  // done on this connection already
    EXPECT_EQ(setupRuns, 1);
    db.Open();
    EXPECT_EQ(setupRuns, 2);

    // A setup that throws passes its exception to the caller and is not kept, so the next Open
    // runs only CountingSetup, and the count goes from 2 to 3.
    EXPECT_EQ(ErrorOf([&] { db.UseOnEveryConnection(&RefusedSetup); }), "refused");
    db.Open();  // a refused setup is not kept
    EXPECT_EQ(setupRuns, 3);
}

// Transactions: one engine transaction with a nesting counter.
enum class Op { Start, Commit, Rollback };
struct TransactionCase {
    const char* what;
    std::vector<Op> ops;
    // SQL texts the trace records, in order.
    std::vector<std::string> issued;  // SQL the engine saw
    // Nesting counter expected at the end.
    int depth;
};
void PrintTo(const TransactionCase& c, std::ostream* os) { *os << c.what; }

class TransactionTest : public TMkSqliteTest, public ::testing::WithParamInterface<TransactionCase> { };

TEST_P(TransactionTest, IssuesBeginAndCommitOnlyAtTheOutermostLevel)
{
    db.Open();
    db.ExecSQL("create table t(x)");
    // The trace starts after the table is created, so it records only transaction SQL.
    SqlTrace trace(db.Handle());
    for (const Op op : GetParam().ops) {
        switch (op) {
        case Op::Start: db.StartTransaction(); break;
        case Op::Commit: db.Commit(); break;
        case Op::Rollback: db.Rollback(); break;
        }
    }
    EXPECT_EQ(trace.Take(), GetParam().issued);
    EXPECT_EQ(db.TransactionDepth(), GetParam().depth);
    // The engine must be inside a transaction (autocommit off) exactly when the counter is above
    // 0.
    EXPECT_EQ(::sqlite3_get_autocommit(db.Handle()) == 0, GetParam().depth > 0);
}

// Short names that keep the case tables readable.
const Op S = Op::Start, C = Op::Commit, R = Op::Rollback;
// Only the first Start issues "begin", and only the Commit that brings the counter to 0 issues
// "commit". Rollback issues "rollback" from any depth and resets the counter to 0. A Commit or
// Rollback with no transaction issues nothing.
INSTANTIATE_TEST_SUITE_P(
    Nesting, TransactionTest,
    ::testing::Values(TransactionCase{"StartStartCommit", {S, S, C}, {"begin"}, 1},
                      TransactionCase{"ThenCommitAgain", {S, S, C, C}, {"begin", "commit"}, 0},
                      TransactionCase{"ThirdCommitDoesNothing", {S, S, C, C, C}, {"begin", "commit"}, 0},
                      TransactionCase{"RollbackFromAnyDepth", {S, S, R}, {"begin", "rollback"}, 0},
                      TransactionCase{"CommitAfterRollbackDoesNothing", {S, S, R, C}, {"begin", "rollback"}, 0},
                      TransactionCase{"RollbackWithoutTransaction", {R, C}, {}, 0},
                      TransactionCase{"Twice", {S, C, S, C}, {"begin", "commit", "begin", "commit"}, 0}),
    [](const auto& tc) { return std::string(tc.param.what); });

TEST_F(TMkSqliteTest, AFailedBeginCommitOrRollbackLeavesTheDepthAlone)
{
    OpenFile();
    db.ExecSQL("create table t(x); insert into t values(1)");

    db.ExecSQL("begin");  // behind the object's back
    // The engine refuses the second "begin", and the counter is only raised after a successful
    // begin, so it stays at 0.
    EXPECT_EQ(ErrorOf([&] { db.StartTransaction(); }), "1:cannot start a transaction within a transaction");
    EXPECT_EQ(db.TransactionDepth(), 0);
    db.ExecSQL("rollback");

    db.StartTransaction();
    db.ExecSQL("insert into t values(2)");
    {
        TMkSqlite reader;
        const IMkSqlStmtPtr reading = ReadHalfway(reader);
        // With no retry window the commit fails at once with 5, SQLITE_BUSY, because the reader's
        // shared lock blocks it; the counter stays at 1, so the same Commit can be repeated once
        // the reader is gone.
        db.StatementTimeout = 0;
        EXPECT_THAT(ErrorOf([&] { db.Commit(); }), StartsWith("5:"));
        EXPECT_EQ(db.TransactionDepth(), 1);
    }
    db.Commit();
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_THAT(Rows(db, "select count(*) from t"), ElementsAre("2"));

    // A transaction that is gone already leaves nothing to roll back: the
    // depth follows the engine and the next StartTransaction begins anew.
    db.StartTransaction();
    db.ExecSQL("commit");  // behind the object's back
    // With no engine transaction left, Rollback neither issues anything nor raises, and it brings
    // the counter back to 0.
    EXPECT_EQ(ErrorOf([&] { db.Rollback(); }), "");
    EXPECT_EQ(db.TransactionDepth(), 0);
    SqlTrace trace(db.Handle());
    db.StartTransaction();
    EXPECT_THAT(trace.Take(), ElementsAre("begin"));
    db.Rollback();
}

// The engine ends a transaction by itself when a trigger raises ROLLBACK (as
// it does on a full disk, an I/O error or no memory); the depth follows it.
class EngineEndedTransactionTest : public TMkSqliteTest {
protected:
    // The trigger fires only for the value 'refused' and ends the whole engine transaction with
    // ROLLBACK.
    void SetUp() override
    {
        db.Open();
        db.ExecSQL("create table t(x); create trigger refuse before insert on t when new.x = 'refused' "
                   "begin select raise(rollback, 'refused by trigger'); end");
    }
    void InsertRefusedRow()
    {
        // 19 is SQLITE_CONSTRAINT, and the non-zero autocommit shows the engine has left the
        // transaction.
        EXPECT_EQ(ErrorOf([&] { db.ExecSQL("insert into t values('refused')"); }), "19:refused by trigger");
        EXPECT_NE(::sqlite3_get_autocommit(db.Handle()), 0);
    }
    std::vector<std::string> Stored() { return Rows(db, "select x from t order by rowid"); }
};

TEST_F(EngineEndedTransactionTest, RollbackSucceedsAndTheNextTransactionBeginsAgain)
{
    db.StartTransaction();
    db.ExecSQL("insert into t values('lost')");
    InsertRefusedRow();
    // The engine has already discarded 'lost', so Rollback only has to bring the counter back to 0
    // without raising.
    EXPECT_EQ(ErrorOf([&] { db.Rollback(); }), "");
    EXPECT_EQ(db.TransactionDepth(), 0);

    // The next save is a transaction of its own again, so its failure keeps nothing...
    SqlTrace trace(db.Handle());
    db.StartTransaction();
    EXPECT_THAT(trace.Take(), ElementsAre("begin"));
    db.ExecSQL("insert into t values('second')");
    db.Rollback();
    EXPECT_THAT(Stored(), IsEmpty());

    // ...and its commit keeps all of it.
    db.StartTransaction();
    db.ExecSQL("insert into t values('third')");
    EXPECT_EQ(::sqlite3_get_autocommit(db.Handle()), 0);
    db.Commit();
    EXPECT_THAT(Stored(), ElementsAre("third"));
}

TEST_F(EngineEndedTransactionTest, CommitFailsAtAnyDepthInsteadOfReportingLostRowsAsSaved)
{
    // At depth 2 the outer level would usually make Commit only count down; because the engine
    // transaction is gone, it raises instead, so rows already lost are never reported as saved.
    for (const int depth : {1, 2}) {
        for (int i = 0; i < depth; ++i)
            db.StartTransaction();
        db.ExecSQL("insert into t values('lost')");
        InsertRefusedRow();
        EXPECT_EQ(ErrorOf([&] { db.Commit(); }), "1:cannot commit - no transaction is active") << depth;
        // The failed Commit still resets the counter to follow the engine, so a second Commit has
        // nothing to do.
        EXPECT_EQ(db.TransactionDepth(), 0);
        EXPECT_EQ(ErrorOf([&] { db.Commit(); }), "");  // nothing open any more
        EXPECT_THAT(Stored(), IsEmpty());
    }
}

// TMkSqlTransaction: one transaction for a scope.
TEST_F(TMkSqliteTest, TransactionGuardCommitsOnlyWhenToldAndRollsBackOtherwise)
{
    OpenFile();
    db.ExecSQL("create table t(x)");
    EXPECT_EQ(GuardedSave({"insert into t values('kept')"}), "");
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_EQ(GuardedSave({"insert into t values('dropped')", "insert into nowhere values(1)"}),
              "1:no such table: nowhere");
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_THAT(Rows(db, "select x from t"), ElementsAre("kept"));

    // A commit that fails (a reader holds its shared lock) leaves the rollback to the guard.
    TMkSqlite reader;
    const IMkSqlStmtPtr reading = ReadHalfway(reader);
    db.StatementTimeout = 0;
    // The guard's Commit fails as busy, the guard rolls back, and the engine is back in autocommit
    // with the counter at 0.
    EXPECT_EQ(GuardedSave({"insert into t values('refused')"}), "5:database is locked");
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_NE(::sqlite3_get_autocommit(db.Handle()), 0);
    // The reader's cursor is closed so the final read sees the file as committed.
    reading->Close();
    EXPECT_THAT(Rows(db, "select x from t"), ElementsAre("kept"));
}

TEST_F(TMkSqliteTest, TheFailureInsideTheGuardIsReportedNotTheRollbacksAfterIt)
{
    OpenFile();
    db.ExecSQL("create table t(x)");
    // A full disk: the engine gives up the whole transaction by itself.
    db.ExecSQL("pragma max_page_count = " + Rows(db, "pragma page_count").at(0));
    EXPECT_EQ(GuardedSave({"create table u(y)", "insert into t values(zeroblob(100000))"}),
              "13:database or disk is full");
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_THAT(Rows(db, "select count(*) from sqlite_master"), ElementsAre("1"));

    // A rollback that fails itself, here because the connection is gone.
    EXPECT_EQ(ErrorOf([&] {
                  // The connection is gone before the guard's rollback, so the rollback fails.
                  // What escapes is still the exception thrown inside the scope, not the
                  // rollback's failure.
                  TMkSqlTransaction transaction(db);
                  db.Close();
                  throw EMkSqlError("the first failure");
              }),
              "the first failure");
}

TEST_F(TMkSqliteTest, AFailedStatementLeavesTheTransactionOpenForRollback)
{
    db.Open();
    db.ExecSQL("create table t(x integer primary key)");
    db.StartTransaction();
    db.Query("insert into t values(1)");
    // The failed insert ends only that statement; the transaction stays open, and the later
    // Rollback also undoes the first row.
    EXPECT_EQ(ErrorOf([&] { db.Query("insert into t values(1)"); }), "19:UNIQUE constraint failed: t.x");
    EXPECT_EQ(db.TransactionDepth(), 1);
    db.Rollback();
    EXPECT_THAT(Rows(db, "select count(*) from t"), ElementsAre("0"));
}

TEST_F(TMkSqliteTest, StartTransactionClosesOpenCursorsOnlyWhenAsked)
{
    db.Open();
    db.ExecSQL("create table t(x); insert into t values(1); insert into t values(2)");
    for (const bool autoClose : {false, true}) {
        // With the switch off, StartTransaction leaves both cursors running; with it on, it closes
        // both and releases their handles.
        db.AutoCloseCursorsOnTrans = autoClose;
        IMkSqlStmtPtr first = db.CreateStmt(), second = db.CreateStmt();
        for (const IMkSqlStmtPtr& s : {first, second}) {
            s->SetIsCursor(true);
            s->Open("select x from t");
        }
        db.StartTransaction();
        EXPECT_EQ(first->Active(), !autoClose);
        EXPECT_EQ(second->Active(), !autoClose);
        EXPECT_EQ(second->Handle() == nullptr, autoClose);
        db.Commit();
    }
}

TEST_F(TMkSqliteTest, CloseReleasesStatementsThatFailedHalfway)
{
    db.Open();
    db.ExecSQL("create table t(x integer primary key); insert into t values(1)");
    IMkSqlStmtPtr failed;
    EXPECT_THAT(ErrorOf([&] { db.Query("insert into t values(1)", nullptr, failed); }), StartsWith("19:"));
    ASSERT_TRUE(failed);
    // The statement that failed during Query still holds its engine handle, and Close releases it
    // so that the connection can close.
    EXPECT_NE(failed->Handle(), nullptr);  // it keeps what it held
    EXPECT_NO_THROW(db.Close());           // but the connection still closes cleanly
    EXPECT_EQ(failed->Handle(), nullptr);
    EXPECT_FALSE(db.Connected());
}

TEST_F(TMkSqliteTest, AConnectionTheEngineRefusesToCloseIsKeptAndReleasedLater)
{
    OpenFile();
    db.ExecSQL("create table t(x)");
    db.StartTransaction();
    db.ExecSQL("insert into t values(1)");  // the open transaction holds the write lock
    // A statement made behind the object's back keeps the engine from closing.
    sqlite3_stmt* outside = nullptr;
    // This statement is unknown to the layer, so Close cannot release it, and the engine refuses
    // to close with 5.
    ASSERT_EQ(::sqlite3_prepare_v2(db.Handle(), "select x from t", -1, &outside, nullptr), SQLITE_OK);
    const std::string refused = "5:unable to close due to unfinalized statements or unfinished backups";
    EXPECT_EQ(ErrorOf([&] { db.Close(); }), refused);
    // The object reports itself as disconnected but keeps the refused connection; Open fails with
    // the same message rather than opening a new one beside it.
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(ErrorOf([&] { db.Open(); }), refused);  // nor is it dropped for a new one

    TMkSqlite writer;
    writer.dbName = db.dbName;
    writer.StatementTimeout = 0;
    writer.Open();
    // The kept connection's transaction still holds the write lock, so another writer is busy at
    // once.
    EXPECT_THAT(ErrorOf([&] { writer.ExecSQL("insert into t values(2)"); }), StartsWith("5:"));

    ::sqlite3_finalize(outside);
    // With the outside statement finalised, Close hands over the kept connection; the engine
    // closes it, which rolls back the open insert, and writer's insert then succeeds.
    EXPECT_NO_THROW(db.Close());  // the engine closes it now, ending its transaction
    EXPECT_EQ(ErrorOf([&] { db.Handle(); }), "Database is closed");
    EXPECT_EQ(ErrorOf([&] { writer.ExecSQL("insert into t values(2)"); }), "");
    EXPECT_THAT(Rows(writer, "select x from t"), ElementsAre("2"));
}

// The busy rule, against a second connection that holds the write lock.
class BusyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both objects use one file. holder creates t, subject opens, then holder takes the write
        // lock with BEGIN IMMEDIATE, so every write from subject meets a busy database.
        holder.dbName = subject.dbName = dir.File("busy.db");
        holder.Open();
        holder.ExecSQL("create table t(x)");
        subject.Open();
        holder.ExecSQL("BEGIN IMMEDIATE");
    }
    void TearDown() override
    {
        // Joins the helper thread if a failed check ended the test before its own join.
        if (releaser.joinable())
            releaser.join();
    }
    // Returns the message of the failed write ("" on success) and how long it took.
    std::pair<std::string, std::chrono::milliseconds> Write(bool throughQuery)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string message = ErrorOf([&] {
            if (throughQuery)
                subject.Query("insert into t values(1)");
            else
                subject.ExecSQL("insert into t values(1)");
        });
        return {message,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
    }

    TempDir dir;
    TMkSqlite holder, subject;
    std::thread releaser;
};

// The parameter chooses the path: true writes through Query (a step), false through ExecSQL.
class BusyRuleTest : public BusyTest, public ::testing::WithParamInterface<bool> { };

TEST_P(BusyRuleTest, TimeoutZeroTriesOnce)
{
    // With no retry window the write fails on its first attempt; the 5 s bound only rules out
    // waiting out the default window.
    subject.StatementTimeout = 0;
    const auto [message, elapsed] = Write(GetParam());
    EXPECT_THAT(message, StartsWith("5:"));
    EXPECT_LT(elapsed.count(), 5000);
}

TEST_P(BusyRuleTest, APositiveTimeoutRetriesForThatWindow)
{
    // The retry window is 300 ms; 280 allows for clock rounding, and 30 s is only a loose upper
    // bound.
    subject.StatementTimeout = 300;
    const auto [message, elapsed] = Write(GetParam());
    EXPECT_EQ(message, "5:database is locked");
    EXPECT_GE(elapsed.count(), 280);
    EXPECT_LT(elapsed.count(), 30000);
}

TEST_P(BusyRuleTest, TheEngineWaitsBusyRetryTimeoutWithinOneAttempt)
{
    subject.StatementTimeout = 0;
    // The engine's own busy wait runs inside a single attempt, so the write waits about 300 ms
    // even though StatementTimeout is 0.
    subject.SetBusyRetryTimeout(300);  // applies to the open connection
    const auto [message, elapsed] = Write(GetParam());
    EXPECT_EQ(message, "5:database is locked");
    EXPECT_GE(elapsed.count(), 280);
}

TEST_P(BusyRuleTest, TheDefaultWaitsUntilTheOtherSideLetsGo)
{
    ASSERT_EQ(subject.StatementTimeout, TMkSqlite::kDefaultStatementTimeout);
    // holder commits after 200 ms, well inside the default window, so the write succeeds after
    // waiting at least about 150 ms.
    releaser = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.ExecSQL("commit");
    });
    const auto [message, elapsed] = Write(GetParam());
    EXPECT_EQ(message, "");
    EXPECT_GE(elapsed.count(), 150);
    releaser.join();
    EXPECT_THAT(Rows(holder, "select count(*) from t"), ElementsAre("1"));
}

INSTANTIATE_TEST_SUITE_P(ExecAndStep, BusyRuleTest, ::testing::Values(false, true),
                         [](const auto& tc) { return tc.param ? "Query" : "ExecSQL"; });

TEST_F(BusyTest, TheDefaultGivesUpAfterFiveSeconds)
{
    // Nobody releases the lock, so the write uses up the whole default window of 5000 ms; 4900
    // allows for clock rounding.
    const auto [message, elapsed] = Write(true);
    EXPECT_EQ(message, "5:database is locked");
    EXPECT_GE(elapsed.count(), 4900);
    EXPECT_LT(elapsed.count(), 60000);
}

// Two connections to one bank file, each willing to wait 20 s for a lock.
class TwoConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (TMkSqlite* db : {&a, &b}) {
            db->dbName = dir.File("bank.db");
            // 20 s is far longer than any wait checked here, so a quick failure cannot come from a
            // timeout running out.
            db->StatementTimeout = 20000;
            db->Open();
        }
        a.ExecSQL("create table t(x); insert into t values('before')");
    }
    // Runs sql on a through Query or ExecSQL: its failure ("" for none) and
    // how many milliseconds it took.
    std::pair<std::string, long long> Timed(const std::string& sql, bool throughQuery)
    {
        const auto start = std::chrono::steady_clock::now();
        std::string message = ErrorOf([&] {
            if (throughQuery)
                a.Query(sql);
            else
                a.ExecSQL(sql);
        });
        return {
            message,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()};
    }

    TempDir dir;
    TMkSqlite a, b;
};

TEST_F(TwoConnectionsTest, ADeadlockBetweenTwoWritersFailsOneAtOnceAndTheOtherCommits)
{
    for (const bool throughQuery : {false, true}) {
        a.StartTransaction();
        // The read inside a's transaction takes a shared lock; the count grows from 1 to 2 because
        // b's row from the first round was committed.
        EXPECT_THAT(Rows(a, "select count(*) from t"), ElementsAre(throughQuery ? "2" : "1"));  // a read lock
        b.StartTransaction();
        b.ExecSQL("insert into t values('b')");  // the write lock; b's commit will wait for a's read lock
        // a holds a read lock that b needs for its commit, while b holds the write lock that a
        // needs. Waiting cannot help either side, so a's write fails as busy well before its 20 s
        // window runs out.
        const auto [message, ms] = Timed("insert into t values('a')", throughQuery);
        EXPECT_EQ(message, "5:database is locked");
        EXPECT_LT(ms, 10000);
        a.Rollback();
        b.Commit();
    }
    // Only b's rows were kept, one per round; a's insert never reached the file.
    EXPECT_THAT(Rows(a, "select x from t order by rowid"), ElementsAre("before", "b", "b"));
}

TEST_F(TwoConnectionsTest, ASchemaChangedByAnotherConnectionIsNeverSeenByTheCaller)
{
    const std::string search = "select x from t where x like '%e%' order by x";
    EXPECT_THAT(Rows(a, search), ElementsAre("before"));
    // Each change below comes between a's statements, as when qlq sql makes
    // an index while the window is open.
    b.ExecSQL("create index t_x on t(x)");
    EXPECT_THAT(Rows(a, search), ElementsAre("before"));
    b.ExecSQL("create table u(y)");
    EXPECT_EQ(ErrorOf([&] { a.Query("insert into t values('after')"); }), "");
    b.ExecSQL("drop index t_x");
    IMkSqlStmtPtr cursor = a.CreateStmt();
    cursor->SetIsCursor(true);
    cursor->Open(search);
    EXPECT_EQ(Text(cursor->FieldValue(0)), "after");
    cursor->Close();
    b.ExecSQL("drop table u");
    a.StartTransaction();
    EXPECT_EQ(ErrorOf([&] { a.Query("update t set x = 'changed' where x = 'after'"); }), "");
    a.Commit();
    EXPECT_THAT(Rows(b, search), ElementsAre("before", "changed"));
}

TEST_F(TwoConnectionsTest, DroppingATableWhileItsCursorIsOpenFailsAtOnce)
{
    IMkSqlStmtPtr cursor = a.CreateStmt();
    cursor->SetIsCursor(true);
    cursor->Open("select x from t");
    for (const bool throughQuery : {false, true}) {
        // Dropping the table that a's own cursor is reading fails at once with 6, SQLITE_LOCKED,
        // instead of waiting out the 20 s window; once the cursor is closed the drop succeeds.
        const auto [message, ms] = Timed("drop table t", throughQuery);
        EXPECT_EQ(message, "6:database table is locked");
        EXPECT_LT(ms, 10000);
    }
    cursor->Close();
    EXPECT_NO_THROW(a.ExecSQL("drop table t"));
}

}  // namespace
}  // namespace ql::test
