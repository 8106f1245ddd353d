// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/IMkSqlStmt.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/TMkSqlParam.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace ql {

class TMkSqlStmt;

// One database connection of the engine. Every failure throws EMkSqlError;
// engine failures read "code:message". After a failure the object stays
// usable. Used from one thread at a time.
class TMkSqlite {
public:
    TMkSqlite();
    // Closes the connection with its cursors; statements still referenced
    // elsewhere stay readable but can no longer be opened.
    ~TMkSqlite();
    TMkSqlite(const TMkSqlite&) = delete;
    TMkSqlite& operator=(const TMkSqlite&) = delete;

    // How long a statement waits for a bank that another connection or
    // program holds locked, unless told otherwise: 5 seconds, then it fails
    // with "5:database is locked".
    static constexpr int32_t kDefaultStatementTimeout = 5000;

    std::string dbName;  // UTF-8 path; empty = a private in-memory database
    // Milliseconds of retrying while another connection holds the bank
    // locked; 0 = one attempt, < 0 = no limit. A deadlock (this connection
    // holds a read lock that the writer it waits for waits for) and a lock
    // of this connection's own (6, e.g. a table dropped while one of its
    // statements is open) fail at once whatever the value: waiting cannot
    // clear them.
    int32_t StatementTimeout = kDefaultStatementTimeout;
    bool UseDataTypes = true;  // false reads every column as text
    bool AutoCloseCursorsOnTrans = false;

    bool FullColumnNames() const { return fullColumnNames_; }
    void SetFullColumnNames(bool value);
    bool EmptyResultSets() const { return emptyResultSets_; }
    void SetEmptyResultSets(bool value);
    // Milliseconds the engine itself waits for a lock within one call
    // before it answers busy; <= 0 = no wait.
    int32_t BusyRetryTimeout() const { return busyRetryTimeout_; }
    void SetBusyRetryTimeout(int32_t value);

    bool Connected() const { return connected_; }
    int32_t TransactionDepth() const { return transactionDepth_; }

    // Something every connection of this object needs (say, a function
    // the queries rely on), done on the open connection.
    using ConnectionSetup = void (*)(TMkSqlite& db);
    // Runs setup on the open connection now, unless it ran on it already,
    // and on every connection Open makes from now on: so it does not matter
    // how or when the object was opened. A setup that throws is not kept.
    void UseOnEveryConnection(ConnectionSetup setup);

    // Loads the engine if needed, closes an open connection, opens dbName
    // and runs the connection setups on it.
    void Open();
    // Closes the cursors and the connection. A connection the engine refuses
    // to close (a statement made outside this object is still alive) throws
    // and stays held until a later Close, Open or the destructor releases it.
    void Close();

    // CreateStmt into stmt, then its Open with sql and params; stmt is handed
    // out even when Open throws.
    void Query(const std::string& sql, const TMkSqlParamList* params, IMkSqlStmtPtr& stmt);
    IMkSqlStmtPtr Query(const std::string& sql, const TMkSqlParamList* params = nullptr);
    void CreateStmt(IMkSqlStmtPtr& stmt);
    IMkSqlStmtPtr CreateStmt();

    void ExecSQL(const std::string& sql);
    // sqlite3_exec under the busy rule; returns the engine's result.
    int Exec(const std::string& sql);
    // The connection; throws "Database is closed" without one.
    sqlite3* Handle();
    // Throws "code:message" for a non-zero code.
    void CheckResult(int code);
    void SetPragma(const std::string& name, bool value);
    // Closes every open cursor, the last opened first.
    void CloseCursors();

    // One transaction with a nesting counter: only the outermost
    // StartTransaction/Commit pair reaches the engine; Rollback always does.
    // The depth follows the engine: after the engine ended a transaction by
    // itself, StartTransaction begins a new one, Commit fails (nothing of it
    // was kept) and Rollback has nothing left to do and succeeds.
    // TMkSqlTransaction pairs them for a scope.
    void StartTransaction();
    void Commit();
    void Rollback();

private:
    friend class TMkSqlStmt;
    void AddCursor(TMkSqlStmt* stmt);
    void RemoveCursor(TMkSqlStmt* stmt);
    void Register(TMkSqlStmt* stmt);
    void Unregister(TMkSqlStmt* stmt);
    void FinalizeStatements();
    bool EngineEndedTransaction() const;
    void FollowEngineTransaction();
    // The engine's busy handler: waits up to BusyRetryTimeout for one lock
    // and counts its calls, so that the busy rule can tell a busy answer the
    // engine waited for from one it gave at once.
    static int OnEngineBusy(void* self, int priorCalls);
    const uint64_t& EngineBusyWaits() const { return busyWaits_; }

    SqliteConnection connection_;
    bool fullColumnNames_ = false;
    bool connected_ = false;
    bool emptyResultSets_ = true;
    int32_t transactionDepth_ = 0;
    int32_t busyRetryTimeout_ = 10;
    uint64_t busyWaits_ = 0;      // calls of OnEngineBusy
    uint32_t busyWaitStart_ = 0;  // tick count when the current lock wait began
    std::vector<ConnectionSetup> setups_;
    std::vector<TMkSqlStmt*> cursors_;     // open cursors, not owned
    std::vector<TMkSqlStmt*> statements_;  // every live statement of this database, not owned
};

}  // namespace ql
