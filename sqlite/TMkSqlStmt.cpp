// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/TMkSqlStmt.h"

#include "platform/GbkCodec.h"
#include "sqlite/BusyRule.h"
#include "sqlite/EMkSqlError.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/TMkSqlite.h"

#include <charconv>

namespace ql {

namespace api = sqlite3api;

namespace {

// Folds the bytes A to Z only; every other byte stays as it is.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A null text gives an empty string, so a column with no declared type needs no special case.
std::string AsciiLower(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = AsciiLower(c);
    return s;
}

// Compares after folding A to Z only: "ID" equals "id", but GBK name bytes must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Words looked for inside a declared type, in this order; the first one found decides.
struct DeclaredTypeWord {
    const char* word;
    TmkSqlFieldType type;
};
// Order decides: "datetime" matches by "date", "varchar(20)" and "character(20)" by "char";
// "bigint", "float" or "real" match nothing and stay String.
constexpr DeclaredTypeWord kDeclaredTypes[] = {
    {"integer", TmkSqlFieldType::Integer}, {"double", TmkSqlFieldType::Float}, {"date", TmkSqlFieldType::DateTime},
    {"char", TmkSqlFieldType::String},     {"clob", TmkSqlFieldType::Memo},    {"blob", TmkSqlFieldType::Blob},
};

// The number between the first "(" and the first ")" of a "char" type, else 0.
int32_t CharSize(const std::string& declared)
{
    const size_t open = declared.find('(');
    if (open == std::string::npos)
        return 0;
    const size_t close = declared.find(')');
    if (close == std::string::npos || close <= open)
        return 0;
    std::string_view inner(declared.data() + open + 1, close - open - 1);
    while (!inner.empty() && inner.front() == ' ')
        inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == ' ')
        inner.remove_suffix(1);
    // "varchar( +20 )" gives 20, spaces trimmed and one "+" dropped; "char(10,2)" or "char(x)"
    // gives 0, as the whole inner text must parse.
    if (inner.size() > 1 && inner.front() == '+')
        inner.remove_prefix(1);
    int32_t size = 0;
    const auto [end, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), size);
    return ec == std::errc() && end == inner.data() + inner.size() && !inner.empty() ? size : 0;
}

void TypeColumn(TmkSqlFieldDef& def, bool useDataTypes)
{
    // BuildColumns has lower-cased DeclaredType already; without data types, or with no word
    // found, the column stays String.
    def.FieldType = TmkSqlFieldType::String;
    if (!useDataTypes)
        return;
    for (const DeclaredTypeWord& entry : kDeclaredTypes) {
        if (def.DeclaredType.find(entry.word) != std::string::npos) {
            def.FieldType = entry.type;
            // Only a "char" type has a size; numeric(10) is a string of size 0.
            if (entry.type == TmkSqlFieldType::String)
                def.Size = CharSize(def.DeclaredType);
            return;
        }
    }
}

std::string ColumnText(sqlite3_stmt* h, int i)
{
    // Pointer before count, the order in which the count describes that text; the length comes
    // from the count, so inner zero bytes survive, and a null pointer gives "".
    const auto* text = reinterpret_cast<const char*>(api::sqlite3_column_text(h, i));
    const int n = api::sqlite3_column_bytes(h, i);
    return text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

void BindText(sqlite3_stmt* h, int position, const std::string& text)
{
    // SQLITE_TRANSIENT makes the engine copy the bytes, so temporary strings from VarToStr or
    // FormatDateTime may die afterwards.
    api::sqlite3_bind_text(h, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

TMkSqlStmt::TMkSqlStmt(TMkSqlite* database) : database_(database)
{
    // The database keeps every live statement so it can finalise or detach them before it goes.
    if (database_)
        database_->Register(this);
}

TMkSqlStmt::~TMkSqlStmt()
{
    // Close first: its Finalize still uses database_ to leave the cursor list before this
    // statement is unregistered.
    Close();
    if (database_)
        database_->Unregister(this);
}

TMkSqlite& TMkSqlStmt::LiveDatabase() const
{
    if (!database_)
        throw EMkSqlError("Database is closed");
    return *database_;
}

int TMkSqlStmt::FieldCount() const { return static_cast<int>(columns_.size()); }

void TMkSqlStmt::CheckIndex(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EMkSqlError("List index out of bounds (" + std::to_string(index) + ")");
}

int TMkSqlStmt::FieldIndex(const std::string& name) const
{
    // The first ASCII-case-insensitive match wins when names repeat; -1 also when there are no
    // columns.
    for (int i = 0; i < FieldCount(); ++i)
        if (EqualsIgnoringAsciiCase(columns_[static_cast<size_t>(i)].Name, name))
            return i;
    return -1;
}

const TmkSqlFieldDef* TMkSqlStmt::FieldDef(int index) const
{
    if (columns_.empty())
        return nullptr;
    CheckIndex(index);
    return &columns_[static_cast<size_t>(index)];
}

SqlVariant TMkSqlStmt::FieldValueByName(const std::string& name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EMkSqlError("没有找到此字段 : " + GbkToUtf8(name));
    return FieldValue(index);
}

SqlVariant TMkSqlStmt::FieldValue(int index)
{
    if (eof_)
        return SqlEmpty{};
    // At eof both modes answer Empty, not Null; a cursor reads the live engine row on each call,
    // buffered mode copies the stored value.
    if (isCursor_) {
        CheckIndex(index);
        int32_t storageClass = 0;
        return ReadColumn(index, storageClass);
    }
    return FieldValueRef(index);
}

const SqlVariant& TMkSqlStmt::FieldValueRef(int index) const
{
    static const SqlVariant kEmpty = SqlEmpty{};
    if (isCursor_)
        throw EMkSqlError("wrong cursor state");
    if (eof_ || !HasRows())
        return kEmpty;
    CheckIndex(index);
    // The reference stays valid until Close or a new Open clears values_.
    return values_[Slot(index)];
}

void TMkSqlStmt::SetFieldValue(int index, const SqlVariant& value)
{
    if (isCursor_)
        throw EMkSqlError("wrong cursor state");
    if (eof_ || !HasRows())
        throw EMkSqlError("at eof");
    CheckIndex(index);
    // Only the buffered copy changes; types_ keeps the class read from the engine, so FieldIsNull
    // and ColumnType still describe the old value.
    values_[Slot(index)] = value;
}

void TMkSqlStmt::Next()
{
    if (eof_)
        return;
    if (isCursor_) {
        // Releasing at eof also leaves the database's cursor list; with KeepOpenAtEof the
        // statement stays for Reset.
        Step();
        if (eof_ && !keepOpenAtEof_)
            Finalize();
    } else if (HasRows()) {
        // With 3 rows, index 2 becomes 3, equal to rowCount_, which sets eof_; RecNo then reads 4.
        ++rowIndex_;
        eof_ = rowIndex_ >= rowCount_;
    } else {
        eof_ = true;
    }
}

void TMkSqlStmt::First()
{
    if (isCursor_)
        throw EMkSqlError("wrong cursor state");
    SetRecNo(1);
}

// Decided by storage class, not by the held value; at eof every field counts as null.
bool TMkSqlStmt::FieldIsNull(int index) { return ColumnType(index) == SQLITE_NULL; }

int TMkSqlStmt::ColumnType(int index)
{
    if (eof_)
        return SQLITE_NULL;
    if (isCursor_) {
        CheckIndex(index);
        return stmt_ ? api::sqlite3_column_type(stmt_.Get(), index) : SQLITE_NULL;
    }
    if (!HasRows())
        return SQLITE_NULL;
    CheckIndex(index);
    return types_[Slot(index)];
}

void TMkSqlStmt::BindParam(const TMkSqlParam& param, int index)
{
    if (!stmt_)
        return;
    sqlite3_stmt* h = stmt_.Get();
    // index is zero-based, the engine counts from 1; without a prepared statement nothing is
    // bound.
    const int position = index + 1;
    if (param.IsNull()) {
        api::sqlite3_bind_null(h, position);
        return;
    }
    const SqlVariant& v = param.Value;
    using T = TmkSqlFieldType;
    switch (param.DataType) {
    case T::Unknown: api::sqlite3_bind_null(h, position); break;
    case T::String:
    case T::Memo:
    case T::FixedChar:
    // Text kinds bind VarToStr's bytes unchanged, so GBK text is stored as GBK.
    case T::WideString: BindText(h, position, VarToStr(v)); break;
    case T::Smallint:
    case T::Integer:
    case T::Word: api::sqlite3_bind_int(h, position, VarToInt(v)); break;
    case T::Boolean: api::sqlite3_bind_int(h, position, VarToBool(v) ? 1 : 0); break;
    case T::Float:
    case T::Currency:
    case T::BCD: api::sqlite3_bind_double(h, position, VarToDouble(v)); break;
    case T::Date:
    case T::Time:
    case T::DateTime: BindText(h, position, FormatDateTime(VarToDateTime(v))); break;
    case T::Bytes:
    case T::VarBytes:
    case T::Blob: {
        // Only a byte array is accepted; text or any other kind throws.
        const auto* bytes = std::get_if<std::vector<uint8_t>>(&v);
        if (!bytes)
            throw EMkSqlError("invalid format for blob data");
        // A null data pointer would bind NULL; an empty array is a zero-length blob.
        static const uint8_t kNoBytes = 0;
        const void* data = bytes->empty() ? &kNoBytes : bytes->data();
        LiveDatabase().CheckResult(
            api::sqlite3_bind_blob(h, position, data, static_cast<int>(bytes->size()), SQLITE_TRANSIENT));
        break;
    }
    case T::Largeint: api::sqlite3_bind_int64(h, position, VarToInt64(v)); break;
    default:  // the codes without a name
        throw EMkSqlError("未知的参数类型 : " + std::to_string(static_cast<int>(param.DataType)));
    }
}

void TMkSqlStmt::BindParamByName(const TMkSqlParam& param)
{
    // The engine looks the name up prefix included and answers 0 for no match, as does a missing
    // statement; the 1-based position becomes BindParam's zero-based index.
    const int position = stmt_ ? api::sqlite3_bind_parameter_index(stmt_.Get(), param.Name.c_str()) : 0;
    if (position == 0)
        throw EMkSqlError("参数没有找到 : " + GbkToUtf8(param.Name));
    BindParam(param, position - 1);
}

void TMkSqlStmt::BindParams(const TMkSqlParamList* params)
{
    if (!params)
        return;
    for (size_t i = 0; i < params->size(); ++i)
        BindParam((*params)[i], static_cast<int>(i));
}

int TMkSqlStmt::RecordCount() const
{
    // -1 means unknown: a cursor does not count its rows, and an empty buffered result gives -1,
    // not 0.
    if (isCursor_ || !HasRows() || !active_)
        return -1;
    return rowCount_;
}

int TMkSqlStmt::RecNo() const
{
    if (isCursor_ || !HasRows() || !active_)
        return -1;
    return rowIndex_ + 1;
}

void TMkSqlStmt::SetRecNo(int value)
{
    if (!HasRows()) {
        eof_ = true;
        return;
    }
    // One-based: with 5 rows, 5 selects the last and 0 or 6 sets eof_. A cursor has rowCount_ 0,
    // so it only gets eof_.
    rowIndex_ = value - 1;
    eof_ = rowIndex_ < 0 || rowIndex_ >= rowCount_;
}

void TMkSqlStmt::SetIsCursor(bool value)
{
    // Open chose between buffering and keeping the engine statement, so the mode is fixed while
    // active; repeating the current mode is allowed.
    if (active_ && value != isCursor_)
        throw EMkSqlError("wrong active state");
    isCursor_ = value;
}

void TMkSqlStmt::Open(const std::string& sql, const TMkSqlParamList* params)
{
    if (active_)
        throw EMkSqlError("wrong active state");
    Close();
    TMkSqlite& db = LiveDatabase();
    sqlite3* connection = db.Handle();
    // The text ends at its first zero byte, as the engine reads it.
    const char* rest = sql.c_str();
    // Each statement of the text is prepared, bound with the same parameters and stepped once; all
    // but the last are then released, and the last one's result is what this object serves.
    for (;;) {
        const char* tail = nullptr;
        db.CheckResult(stmt_.Prepare(connection, rest, &tail));
        if (stmt_) {
            BindParams(params);
            int result = StepEngine();
            // Another connection changed the schema (say, made an index)
            // since this statement was compiled: compile it once more.
            if (result == SQLITE_SCHEMA) {
                db.CheckResult(stmt_.Prepare(connection, rest, &tail));
                BindParams(params);
                result = StepEngine();
            }
            TakeStepResult(result);
        } else {
            eof_ = true;
        }
        if (!tail)
            break;
        // Bytes 1 to 32, spaces, tabs, line breaks and other control codes, are skipped, so
        // trailing white space starts no further round.
        while (static_cast<unsigned char>(*tail) >= 1 && static_cast<unsigned char>(*tail) <= 32)
            ++tail;
        // Stop at the end, and also if the engine made no progress at all.
        if (*tail == '\0' || (tail == rest && !stmt_))
            break;
        Close();
        rest = tail;
    }
    // A text holding no statement, only white space or comments say, leaves the object inactive
    // with eof_ set, without throwing.
    if (!stmt_)
        return;
    BuildColumns();
    active_ = true;
    // The cursor already sits on its first row from the step above; the database closes it with
    // its other cursors.
    if (isCursor_) {
        db.AddCursor(this);
        return;
    }
    // FetchAll starts with the row already stepped to; a statement without result columns, an
    // UPDATE say, is not read yet counts as active. Either way the engine statement goes.
    if (!eof_ && FieldCount() > 0)
        FetchAll();
    Finalize();
}

void TMkSqlStmt::Close()
{
    Finalize();
    values_ = {};
    types_ = {};
    rowCount_ = 0;
    columns_ = {};
    eof_ = true;
    active_ = false;
}

void TMkSqlStmt::Reset()
{
    if (!isCursor_)
        throw EMkSqlError("wrong cursor state");
    if (!active_)
        throw EMkSqlError("wrong active state");
    // A cursor released at eof without KeepOpenAtEof has already lost its statement.
    if (!stmt_)
        throw EMkSqlError("cursor closed");
    // Bindings survive sqlite3_reset; eof_ is cleared without a step, so the next Next fetches the
    // first row again.
    LiveDatabase().CheckResult(api::sqlite3_reset(stmt_.Get()));
    eof_ = false;
}

void TMkSqlStmt::Finalize()
{
    if (!stmt_)
        return;
    stmt_.Finalize();
    if (database_)
        database_->RemoveCursor(this);
}

void TMkSqlStmt::Step() { TakeStepResult(StepEngine()); }

int TMkSqlStmt::StepEngine()
{
    if (!stmt_)
        return SQLITE_DONE;
    TMkSqlite& db = LiveDatabase();
    sqlite3_stmt* h = stmt_.Get();
    int result = RunUnderBusyRule(db.StatementTimeout, db.EngineBusyWaits(), [h] { return api::sqlite3_step(h); });
    // Statements prepared with sqlite3_prepare report every failure of a step
    // as a generic error; the reset hands over the real code and message.
    if (result == SQLITE_ERROR) {
        const int specific = api::sqlite3_reset(h);
        if (specific != SQLITE_OK)
            result = specific;
    }
    return result;
}

void TMkSqlStmt::TakeStepResult(int result)
{
    // Done and failure both set eof_, so it is already true when the failure throws.
    eof_ = result != SQLITE_ROW;
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        LiveDatabase().CheckResult(result);
}

void TMkSqlStmt::BuildColumns()
{
    sqlite3_stmt* h = stmt_.Get();
    const int n = api::sqlite3_column_count(h);
    const bool useDataTypes = LiveDatabase().UseDataTypes;
    columns_.assign(static_cast<size_t>(n), TmkSqlFieldDef{});
    for (int i = 0; i < n; ++i) {
        TmkSqlFieldDef& def = columns_[static_cast<size_t>(i)];
        def.Stmt = this;
        const char* name = api::sqlite3_column_name(h, i);
        def.Name = name ? name : "";
        // Lower-cased so TypeColumn's lower-case words match "INTEGER" or "VarChar"; an expression
        // column has no declared type and so stays String.
        def.DeclaredType = AsciiLower(api::sqlite3_column_decltype(h, i));
        TypeColumn(def, useDataTypes);
    }
}

void TMkSqlStmt::FetchAll()
{
    // Room for a short result (a search lists at most 24 rows) without regrowing.
    constexpr size_t kFirstRows = 32;
    const int n = FieldCount();
    values_.reserve(kFirstRows * columns_.size());
    types_.reserve(kFirstRows * columns_.size());
    while (!eof_) {
        for (int i = 0; i < n; ++i) {
            int32_t storageClass = SQLITE_NULL;
            values_.push_back(ReadColumn(i, storageClass));
            types_.push_back(storageClass);
        }
        ++rowCount_;
        Step();
    }
    // Example: 3 rows of 2 columns fill 6 slots, leaving rowIndex_ 0 and eof_ false.
    rowIndex_ = 0;
    eof_ = rowCount_ == 0;
}

SqlVariant TMkSqlStmt::ReadColumn(int index, int32_t& storageClass) const
{
    sqlite3_stmt* h = stmt_.Get();
    storageClass = h ? api::sqlite3_column_type(h, index) : SQLITE_NULL;
    if (storageClass == SQLITE_NULL)
        return SqlNull{};
    // Only null comes from the storage class; otherwise FieldType picks the accessor, which
    // converts. With data types off every column is String, so an integer 42 comes back as "42".
    switch (columns_[static_cast<size_t>(index)].FieldType) {
    case TmkSqlFieldType::Integer: return static_cast<int32_t>(api::sqlite3_column_int(h, index));
    case TmkSqlFieldType::Float: return api::sqlite3_column_double(h, index);
    case TmkSqlFieldType::DateTime: {
        // A number in a date column is taken as the date-time value itself; text is parsed, and
        // text that does not parse comes back as a string.
        if (storageClass == SQLITE_INTEGER || storageClass == SQLITE_FLOAT)
            return SqlDateTime{api::sqlite3_column_double(h, index)};
        std::string text = ColumnText(h, index);
        if (const auto parsed = ParseDateTime(text))
            return *parsed;
        return text;
    }
    case TmkSqlFieldType::Blob: {
        const auto* data = static_cast<const uint8_t*>(api::sqlite3_column_blob(h, index));
        const int n = api::sqlite3_column_bytes(h, index);
        // A zero-length blob gives an empty array, not Null.
        if (n <= 0 || !data)
            return std::vector<uint8_t>();
        return std::vector<uint8_t>(data, data + n);
    }
    default: return ColumnText(h, index);
    }
}

}  // namespace ql
