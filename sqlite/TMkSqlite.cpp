// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/TMkSqlite.h"

#include "platform/GbkCodec.h"
#include "platform/TickCount.h"
#include "sqlite/BusyRule.h"
#include "sqlite/EMkSqlError.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/TMkSqlStmt.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace ql {

namespace {

void EraseFrom(std::vector<TMkSqlStmt*>& list, TMkSqlStmt* stmt)
{
    const auto it = std::find(list.begin(), list.end(), stmt);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

TMkSqlite::TMkSqlite() = default;

TMkSqlite::~TMkSqlite()
{
    try {
        Close();
    } catch (const EMkSqlError&) {
        // Nothing to report to in a destructor; the connection holder tries
        // the close once more when it goes.
    }
    for (TMkSqlStmt* stmt : statements_)
        stmt->DetachDatabase();
}

void TMkSqlite::SetFullColumnNames(bool value)
{
    if (connected_)
        SetPragma("full_column_names", value);
    fullColumnNames_ = value;
}

void TMkSqlite::SetEmptyResultSets(bool value)
{
    if (connected_)
        SetPragma("empty_result_callbacks", value);
    emptyResultSets_ = value;
}

void TMkSqlite::SetBusyRetryTimeout(int32_t value)
{
    // The busy handler reads it at every call.
    busyRetryTimeout_ = value;
}

int TMkSqlite::OnEngineBusy(void* self, int priorCalls)
{
    // The engine's own busy time-out sleeps in growing steps; so does this.
    static constexpr uint32_t kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto& db = *static_cast<TMkSqlite*>(self);
    ++db.busyWaits_;
    const uint32_t now = TickCount();
    if (priorCalls == 0)
        db.busyWaitStart_ = now;
    if (db.busyRetryTimeout_ <= 0)
        return 0;
    const uint32_t waited = now - db.busyWaitStart_;
    const auto limit = static_cast<uint32_t>(db.busyRetryTimeout_);
    if (waited >= limit)
        return 0;
    const size_t step = std::min(static_cast<size_t>(priorCalls), std::size(kSteps) - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSteps[step], limit - waited)));
    return 1;
}

void TMkSqlite::Open()
{
    sqlite3api::EnsureSqliteLoaded();
    Close();
    const std::string name = dbName.empty() ? ":memory:" : dbName;
    CheckResult(connection_.Open(name.c_str()));
    connected_ = true;
    if (emptyResultSets_)
        SetPragma("empty_result_callbacks", true);
    if (fullColumnNames_)
        SetPragma("full_column_names", true);
    sqlite3api::sqlite3_busy_handler(connection_.Get(), &TMkSqlite::OnEngineBusy, this);
    for (const ConnectionSetup setup : setups_)
        setup(*this);
}

void TMkSqlite::UseOnEveryConnection(ConnectionSetup setup)
{
    if (std::find(setups_.begin(), setups_.end(), setup) != setups_.end())
        return;
    if (connected_)
        setup(*this);
    setups_.push_back(setup);
}

void TMkSqlite::Close()
{
    connected_ = false;
    if (!connection_)
        return;
    CloseCursors();
    FinalizeStatements();
    // The engine refuses while a statement made outside this object is still
    // alive; the connection then stays held, so that a later Close, Open or
    // the destructor releases it instead of leaking it with its locks.
    CheckResult(connection_.Close());
}

void TMkSqlite::Query(const std::string& sql, const TMkSqlParamList* params, IMkSqlStmtPtr& stmt)
{
    CreateStmt(stmt);
    stmt->Open(sql, params);
}

IMkSqlStmtPtr TMkSqlite::Query(const std::string& sql, const TMkSqlParamList* params)
{
    IMkSqlStmtPtr stmt;
    Query(sql, params, stmt);
    return stmt;
}

void TMkSqlite::CreateStmt(IMkSqlStmtPtr& stmt) { stmt = CreateStmt(); }

IMkSqlStmtPtr TMkSqlite::CreateStmt() { return std::make_shared<TMkSqlStmt>(this); }

void TMkSqlite::ExecSQL(const std::string& sql) { CheckResult(Exec(sql)); }

int TMkSqlite::Exec(const std::string& sql)
{
    sqlite3* db = Handle();
    return RunUnderBusyRule(StatementTimeout, busyWaits_,
                            [&] { return sqlite3api::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); });
}

sqlite3* TMkSqlite::Handle()
{
    if (!connection_)
        throw EMkSqlError("Database is closed");
    return connection_.Get();
}

void TMkSqlite::CheckResult(int code)
{
    if (code == SQLITE_OK)
        return;
    // The engine echoes pieces of the SQL, which is GBK; messages are UTF-8.
    const char* message = sqlite3api::sqlite3_errmsg(connection_.Get());
    throw EMkSqlError(std::to_string(code) + ":" + GbkToUtf8(message ? message : ""));
}

void TMkSqlite::SetPragma(const std::string& name, bool value)
{
    ExecSQL("PRAGMA " + name + "=" + (value ? "ON" : "OFF"));
}

void TMkSqlite::CloseCursors()
{
    while (!cursors_.empty()) {
        TMkSqlStmt* last = cursors_.back();
        last->Close();
        if (!cursors_.empty() && cursors_.back() == last)
            cursors_.pop_back();
    }
}

void TMkSqlite::StartTransaction()
{
    FollowEngineTransaction();
    if (transactionDepth_ == 0) {
        if (AutoCloseCursorsOnTrans)
            CloseCursors();
        ExecSQL("begin");
    }
    ++transactionDepth_;
}

void TMkSqlite::Commit()
{
    if (transactionDepth_ < 1)
        return;
    // A transaction the engine already ended cannot be committed at any
    // depth: "commit" then fails, rather than reporting lost rows as saved.
    if (transactionDepth_ == 1 || EngineEndedTransaction()) {
        try {
            ExecSQL("commit");
        } catch (const EMkSqlError&) {
            FollowEngineTransaction();
            throw;
        }
    }
    --transactionDepth_;
}

void TMkSqlite::Rollback()
{
    if (transactionDepth_ < 1)
        return;
    // Nothing is left to roll back when the engine ended the transaction
    // itself; the failure that made it do so is the one to report.
    if (!EngineEndedTransaction()) {
        try {
            ExecSQL("rollback");
        } catch (const EMkSqlError&) {
            FollowEngineTransaction();
            throw;
        }
    }
    transactionDepth_ = 0;
}

// The engine ends a transaction by itself on some failures (a trigger's
// RAISE(ROLLBACK), a full disk, an I/O error, no memory) and then works in
// autocommit mode again; the depth has to follow, or the next
// StartTransaction would send no "begin" and every later statement would
// commit on its own.
bool TMkSqlite::EngineEndedTransaction() const
{
    return transactionDepth_ > 0 && connection_ && sqlite3api::sqlite3_get_autocommit(connection_.Get()) != 0;
}

void TMkSqlite::FollowEngineTransaction()
{
    if (EngineEndedTransaction())
        transactionDepth_ = 0;
}

void TMkSqlite::AddCursor(TMkSqlStmt* stmt) { cursors_.push_back(stmt); }

void TMkSqlite::RemoveCursor(TMkSqlStmt* stmt) { EraseFrom(cursors_, stmt); }

void TMkSqlite::Register(TMkSqlStmt* stmt) { statements_.push_back(stmt); }

void TMkSqlite::Unregister(TMkSqlStmt* stmt) { EraseFrom(statements_, stmt); }

// Statements that failed inside their Open may still hold an engine
// statement; the connection cannot close while one is left.
void TMkSqlite::FinalizeStatements()
{
    for (TMkSqlStmt* stmt : statements_)
        stmt->Finalize();
}

}  // namespace ql
