// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/MkSqLite3Api.h"

#include "sqlite/EMkSqlError.h"
#include "sqlite/SqliteLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace ql::sqlite3api {

#define QL_SQLITE3_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
QL_SQLITE3_API_FUNCTIONS(QL_SQLITE3_DEFINE_POINTER)
QL_SQLITE3_API_EXTRA_FUNCTIONS(QL_SQLITE3_DEFINE_POINTER)
#undef QL_SQLITE3_DEFINE_POINTER

namespace {

#define QL_SQLITE3_NAME(name) #name,
constexpr std::array kFunctionNames = {QL_SQLITE3_API_FUNCTIONS(QL_SQLITE3_NAME)
                                           QL_SQLITE3_API_EXTRA_FUNCTIONS(QL_SQLITE3_NAME)};
#undef QL_SQLITE3_NAME
static_assert(kFunctionNames.size() == kSqliteBoundFunctionCount);

using ResolvedFunctions = std::array<void*, kSqliteBoundFunctionCount>;

// Module state, one per process. Every library that ever bound the pointers
// stays loaded until program end (when the holders dlclose them), so that a
// connection opened on an earlier binding never calls into unmapped code.
struct BindingState {
    std::mutex mutex;
    std::string path = kDefaultSqliteLibrary;
    std::atomic<bool> loaded{false};
    std::vector<SqliteLibrary> libraries;
};

BindingState& State()
{
    static BindingState state;
    return state;
}

void Publish(const ResolvedFunctions& f)
{
    size_t i = 0;
#define QL_SQLITE3_ASSIGN(name) name = reinterpret_cast<decltype(name)>(f[i++]);
    QL_SQLITE3_API_FUNCTIONS(QL_SQLITE3_ASSIGN)
    QL_SQLITE3_API_EXTRA_FUNCTIONS(QL_SQLITE3_ASSIGN)
#undef QL_SQLITE3_ASSIGN
}

void KeepLoaded(BindingState& state, SqliteLibrary library)
{
    const bool known = std::any_of(state.libraries.begin(), state.libraries.end(),
                                   [&](const SqliteLibrary& l) { return l.Get() == library.Get(); });
    if (!known)
        state.libraries.push_back(std::move(library));
    // else: the loader handed out the same handle again; dropping this holder
    // only gives back the extra reference.
}

}  // namespace

void LoadSqliteLibrary()
{
    BindingState& state = State();
    std::lock_guard lock(state.mutex);
    // The engine refers to its own functions some four hundred times (its
    // extension table): looked up in it first, not across the program's libraries.
    SqliteLibrary library(state.path, SqliteLibrary::Lookup::OwnFirst);
    if (!library)
        throw EMkSqlError("sqlite3.dll not found in path");
    ResolvedFunctions resolved{};
    for (size_t i = 0; i < kFunctionNames.size(); ++i) {
        resolved[i] = library.Symbol(kFunctionNames[i]);
        if (!resolved[i])
            throw EMkSqlError(std::string("sqlite missing function ") + kFunctionNames[i]);
    }
    Publish(resolved);
    KeepLoaded(state, std::move(library));
    state.loaded = true;
}

void EnsureSqliteLoaded()
{
    if (!State().loaded)
        LoadSqliteLibrary();
}

bool IsSqliteLoaded() { return State().loaded; }

void SetSqliteLibraryPath(std::string path)
{
    BindingState& state = State();
    std::lock_guard lock(state.mutex);
    state.path = std::move(path);
    state.loaded = false;
}

std::string SqliteLibraryPath()
{
    BindingState& state = State();
    std::lock_guard lock(state.mutex);
    return state.path;
}

}  // namespace ql::sqlite3api
