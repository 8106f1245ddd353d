// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Run-time binding of the SQLite engine: the library is loaded with dlopen on
// the first open and every engine function is called through a pointer of
// this namespace. Nothing of the engine is linked at build time; <sqlite3.h>
// only supplies the types.
#include <sqlite3.h>

#include <string>

// The library stays loaded until program end; connections are to be closed
// before then (a TMkSqlite of static storage duration would outlive it).

// The engine functions the binding resolves, in the order they are looked up.
// clang-format off
#define QL_SQLITE3_API_FUNCTIONS(X)                                                      \
    X(sqlite3_libversion) X(sqlite3_close) X(sqlite3_exec) X(sqlite3_last_insert_rowid)  \
    X(sqlite3_changes) X(sqlite3_total_changes) X(sqlite3_interrupt) X(sqlite3_complete) \
    X(sqlite3_busy_handler) X(sqlite3_busy_timeout) X(sqlite3_free) X(sqlite3_open)      \
    X(sqlite3_errcode) X(sqlite3_errmsg) X(sqlite3_prepare) X(sqlite3_bind_double)       \
    X(sqlite3_bind_int) X(sqlite3_bind_int64) X(sqlite3_bind_null) X(sqlite3_bind_text)  \
    X(sqlite3_bind_blob) X(sqlite3_column_count) X(sqlite3_column_name)                  \
    X(sqlite3_column_decltype) X(sqlite3_step) X(sqlite3_data_count)                     \
    X(sqlite3_column_blob) X(sqlite3_column_bytes) X(sqlite3_column_double)              \
    X(sqlite3_column_int) X(sqlite3_column_int64) X(sqlite3_column_text)                 \
    X(sqlite3_column_type) X(sqlite3_finalize) X(sqlite3_reset)                          \
    X(sqlite3_create_function) X(sqlite3_aggregate_count) X(sqlite3_value_blob)          \
    X(sqlite3_value_bytes) X(sqlite3_value_double) X(sqlite3_value_int)                  \
    X(sqlite3_value_int64) X(sqlite3_value_text) X(sqlite3_value_type)                   \
    X(sqlite3_aggregate_context) X(sqlite3_user_data) X(sqlite3_get_auxdata)             \
    X(sqlite3_set_auxdata) X(sqlite3_result_blob) X(sqlite3_result_double)               \
    X(sqlite3_result_error) X(sqlite3_result_int) X(sqlite3_result_int64)                \
    X(sqlite3_result_null) X(sqlite3_result_text) X(sqlite3_result_value)                \
    X(sqlite3_create_collation) X(sqlite3_collation_needed)                              \
    X(sqlite3_bind_parameter_count) X(sqlite3_bind_parameter_name)                       \
    X(sqlite3_bind_parameter_index)
// clang-format on

// Engine functions resolved after that list, as required as its own: whether
// the connection has a transaction open, so that the layer's transaction
// depth follows a transaction the engine ended by itself; and the file under
// a connection, so that the bank's header is read through the engine's own
// descriptor (closing a second descriptor of the file would drop the
// engine's locks on it).
#define QL_SQLITE3_API_EXTRA_FUNCTIONS(X) X(sqlite3_get_autocommit) X(sqlite3_file_control)

namespace ql::sqlite3api {

// One pointer per engine function, typed after its prototype and named as
// the engine names it. Null until the library was loaded.
#define QL_SQLITE3_DECLARE_POINTER(name) extern decltype(&::name) name;
QL_SQLITE3_API_FUNCTIONS(QL_SQLITE3_DECLARE_POINTER)
QL_SQLITE3_API_EXTRA_FUNCTIONS(QL_SQLITE3_DECLARE_POINTER)
#undef QL_SQLITE3_DECLARE_POINTER

// The library file the binding loads unless told otherwise; the system's
// loader resolves the bare name.
inline constexpr const char* kDefaultSqliteLibrary = "libsqlite3.so.0";

// Number of engine functions of the first list, and of both lists.
inline constexpr int kSqliteFunctionCount = 61;
inline constexpr int kSqliteBoundFunctionCount = 63;

// Loads the library unless a load already succeeded.
void EnsureSqliteLoaded();

// Loads the library and resolves every function. Throws EMkSqlError with
// "sqlite3.dll not found in path" when the file cannot be loaded and with
// "sqlite missing function NAME" for the first function it lacks. A failed
// load changes nothing of an earlier successful binding and is not
// remembered: the next EnsureSqliteLoaded tries again.
void LoadSqliteLibrary();

// True once all functions were resolved from the current library file.
bool IsSqliteLoaded();

// Points the binding at another library file (tests). The next
// EnsureSqliteLoaded loads from it; connections already open keep working on
// the previous binding until a load from the new file succeeds.
void SetSqliteLibraryPath(std::string path);
std::string SqliteLibraryPath();

}  // namespace ql::sqlite3api
