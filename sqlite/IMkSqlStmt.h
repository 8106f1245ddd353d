// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/SqlVariant.h"
#include "sqlite/TMkSqlParam.h"
#include "sqlite/TmkSqlFieldDef.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3_stmt;

namespace ql {

class TMkSqlite;
class TMkSqlStmt;

// A statement and its result set, shared through IMkSqlStmtPtr; the statement
// is closed and freed when the last reference goes. Column indexes are
// 0-based; reading a column outside 0 to FieldCount() - 1 throws EMkSqlError.
class IMkSqlStmt {
public:
    virtual ~IMkSqlStmt() = default;

    virtual TMkSqlStmt* StmtObject() = 0;
    // The owning database; null once that database was destroyed.
    virtual TMkSqlite* Database() const = 0;
    virtual int FieldCount() const = 0;
    // First column whose name equals name ignoring ASCII case, or -1.
    virtual int FieldIndex(const std::string& name) const = 0;
    // Null when the statement has no column list.
    virtual const TmkSqlFieldDef* FieldDef(int index) const = 0;
    virtual SqlVariant FieldValueByName(const std::string& name) = 0;
    virtual SqlVariant FieldValue(int index) = 0;
    // FieldValue without the copy, buffered mode only ("wrong cursor state"
    // in cursor mode). The reference stays valid until the statement is
    // opened, closed or destroyed, or SetFieldValue replaces that value.
    virtual const SqlVariant& FieldValueRef(int index) const = 0;
    virtual void SetFieldValue(int index, const SqlVariant& value) = 0;
    virtual bool Eof() const = 0;
    virtual sqlite3_stmt* Handle() const = 0;
    virtual void Next() = 0;
    virtual void First() = 0;
    virtual bool FieldIsNull(int index) = 0;
    // Engine storage class of the current value: 1 integer, 2 float, 3 text, 4 blob, 5 null.
    virtual int ColumnType(int index) = 0;
    virtual void BindParam(const TMkSqlParam& param, int index) = 0;
    virtual void BindParamByName(const TMkSqlParam& param) = 0;
    virtual void BindParams(const TMkSqlParamList* params) = 0;
    virtual int RecordCount() const = 0;
    // 1-based number of the current buffered row; -1 without one.
    virtual int RecNo() const = 0;
    virtual void SetRecNo(int value) = 0;
    virtual bool KeepOpenAtEof() const = 0;
    virtual void SetKeepOpenAtEof(bool value) = 0;
    virtual bool IsCursor() const = 0;
    virtual void SetIsCursor(bool value) = 0;
    virtual void Open(const std::string& sql, const TMkSqlParamList* params = nullptr) = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    virtual void Reset() = 0;
};

using IMkSqlStmtPtr = std::shared_ptr<IMkSqlStmt>;

}  // namespace ql
