// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/IMkSqlStmt.h"
#include "sqlite/SqliteStatement.h"

#include <vector>

namespace ql {

class TMkSqlite;

// Runs one SQL text on a database and serves its result. Buffered (the
// default): Open reads every row into memory and releases the engine
// statement at once. Cursor: the engine statement stays open, Next fetches
// row by row, and the database lists the statement among its open cursors.
// Created by TMkSqlite::CreateStmt. A statement may outlive its database: it
// can still be read and released, but not opened again.
class TMkSqlStmt final : public IMkSqlStmt {
public:
    explicit TMkSqlStmt(TMkSqlite* database);
    ~TMkSqlStmt() override;
    TMkSqlStmt(const TMkSqlStmt&) = delete;
    TMkSqlStmt& operator=(const TMkSqlStmt&) = delete;

    TMkSqlStmt* StmtObject() override { return this; }
    TMkSqlite* Database() const override { return database_; }
    int FieldCount() const override;
    int FieldIndex(const std::string& name) const override;
    const TmkSqlFieldDef* FieldDef(int index) const override;
    SqlVariant FieldValueByName(const std::string& name) override;
    SqlVariant FieldValue(int index) override;
    const SqlVariant& FieldValueRef(int index) const override;
    void SetFieldValue(int index, const SqlVariant& value) override;
    bool Eof() const override { return eof_; }
    sqlite3_stmt* Handle() const override { return stmt_.Get(); }
    void Next() override;
    void First() override;
    bool FieldIsNull(int index) override;
    int ColumnType(int index) override;
    void BindParam(const TMkSqlParam& param, int index) override;
    void BindParamByName(const TMkSqlParam& param) override;
    void BindParams(const TMkSqlParamList* params) override;
    int RecordCount() const override;
    int RecNo() const override;
    void SetRecNo(int value) override;
    bool KeepOpenAtEof() const override { return keepOpenAtEof_; }
    void SetKeepOpenAtEof(bool value) override { keepOpenAtEof_ = value; }
    bool IsCursor() const override { return isCursor_; }
    void SetIsCursor(bool value) override;
    void Open(const std::string& sql, const TMkSqlParamList* params = nullptr) override;
    void Close() override;
    bool Active() const override { return active_; }
    void Reset() override;

private:
    friend class TMkSqlite;
    // Called by a database that goes away before this statement.
    void DetachDatabase() { database_ = nullptr; }
    // Releases the engine statement, and in cursor mode leaves the open cursor list.
    void Finalize();

    TMkSqlite& LiveDatabase() const;
    void Step();
    // One engine step under the busy rule; its result, a failure's own code.
    int StepEngine();
    // Eof from a step's result; a failure throws the database's "code:message".
    void TakeStepResult(int result);
    void BuildColumns();
    void FetchAll();
    SqlVariant ReadColumn(int index, int32_t& storageClass) const;
    void CheckIndex(int index) const;
    bool HasRows() const { return rowCount_ > 0; }
    // Where a column of the current buffered row sits in values_ and types_.
    size_t Slot(int index) const
    {
        return static_cast<size_t>(rowIndex_) * columns_.size() + static_cast<size_t>(index);
    }

    TMkSqlite* database_;
    std::vector<TmkSqlFieldDef> columns_;  // empty when the result has no columns
    bool isCursor_ = false;
    bool eof_ = false;
    bool keepOpenAtEof_ = false;
    bool active_ = false;
    SqliteStatement stmt_;
    // Buffered rows one after another, FieldCount() entries each: a value and
    // the engine storage class (1 integer, 2 float, 3 text, 4 blob, 5 null) it
    // was read with. Flat arrays, so that a row costs no allocation of its own.
    std::vector<SqlVariant> values_;
    std::vector<int32_t> types_;
    int32_t rowCount_ = 0;
    int32_t rowIndex_ = 0;
};

}  // namespace ql
