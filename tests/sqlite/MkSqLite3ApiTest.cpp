// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/MkSqLite3Api.h"
#include "tests/sqlite/SqliteTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace ql::test {
namespace {

// QL_SQLITE3_API_FUNCTIONS calls QL_NAME once per entry in list order, so kNames holds each
// function's name as a string in the same order as the pointer array built later from the same
// list; index i of one matches index i of the other.
#define QL_NAME(name) #name,
const char* const kNames[] = {QL_SQLITE3_API_FUNCTIONS(QL_NAME)};
#undef QL_NAME

// The binding is process-wide: every test here puts it back on the real
// engine, whatever it did to it.
class MkSqLite3ApiTest : public ::testing::Test {
protected:
    // Points the process-wide binding back at the default library and loads it, so a test that
    // left it on a missing or stub library hands the next test a working engine.
    void TearDown() override
    {
        sqlite3api::SetSqliteLibraryPath(sqlite3api::kDefaultSqliteLibrary);
        sqlite3api::EnsureSqliteLoaded();
    }
    TempDir dir;
};

TEST_F(MkSqLite3ApiTest, ResolvesAllFunctionsOfTheEngineInTheDocumentedOrder)
{
    const char* const expectedStart[] = {"sqlite3_libversion", "sqlite3_close", "sqlite3_exec"};
    // Pins the list at 61 entries, so adding or removing a function fails here before indices 36
    // and 60 below are compared.
    ASSERT_EQ(std::size(kNames), 61u);
    for (size_t i = 0; i < std::size(expectedStart); ++i)
        EXPECT_STREQ(kNames[i], expectedStart[i]);
    EXPECT_STREQ(kNames[36], "sqlite3_aggregate_count");
    EXPECT_STREQ(kNames[60], "sqlite3_bind_parameter_index");

    TMkSqlite db;
    // Opening a connection is what loads the library, so after it the binding must report loaded,
    // with the plain soname as its path.
    db.Open();
    EXPECT_TRUE(sqlite3api::IsSqliteLoaded());
    EXPECT_EQ(sqlite3api::SqliteLibraryPath(), "libsqlite3.so.0");
    // Every pointer is the engine's own function (the test also links the engine).
    void* engine = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD dlopen only hands back a library already in the process and adds a
    // reference to it, which the dlclose below drops.
    ASSERT_NE(engine, nullptr);
    const void* pointers[] = {
#define QL_POINTER(name) reinterpret_cast<const void*>(sqlite3api::name),
        QL_SQLITE3_API_FUNCTIONS(QL_POINTER)
#undef QL_POINTER
    };
    for (size_t i = 0; i < std::size(kNames); ++i)
        EXPECT_EQ(pointers[i], dlsym(engine, kNames[i])) << kNames[i];
    // Resolved after the list, as required as its functions.
    EXPECT_EQ(reinterpret_cast<const void*>(sqlite3api::sqlite3_get_autocommit),
              dlsym(engine, "sqlite3_get_autocommit"));
    EXPECT_EQ(reinterpret_cast<const void*>(sqlite3api::sqlite3_file_control), dlsym(engine, "sqlite3_file_control"));
    dlclose(engine);
    // The version string read through the binding must equal the one read by the directly linked
    // call.
    EXPECT_STREQ(sqlite3api::sqlite3_libversion(), ::sqlite3_libversion());
}

TEST_F(MkSqLite3ApiTest, StubLibraryExportsEverythingButAggregateCount)
{
    // Guards the fixture of the next test: only that one name is missing.
    std::unique_ptr<void, int (*)(void*)> stub(dlopen(QL_STUB_SQLITE_LIBRARY, RTLD_NOW), dlclose);
    ASSERT_TRUE(stub);
    // Each lookup must be null exactly when the name is sqlite3_aggregate_count, so a stub lacking
    // any other function, or one that does export aggregate_count, fails here.
    for (const char* name : kNames)
        EXPECT_EQ(dlsym(stub.get(), name) == nullptr, std::string(name) == "sqlite3_aggregate_count") << name;
}

// what names the case and the generated test, path builds the library path, possibly inside the
// fixture's TempDir, and message is the exact error text expected from every load attempt.
struct LoadFailure {
    const char* what;
    std::string (*path)(const TempDir&);
    const char* message;
};
// Lets gtest print a case by its name alone instead of dumping the struct's bytes, function
// pointer included.
void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.what; }

class LoadFailureTest : public MkSqLite3ApiTest, public ::testing::WithParamInterface<LoadFailure> { };

TEST_P(LoadFailureTest, EveryOpenFailsUntilTheLibraryLoadsAndOpenConnectionsKeepWorking)
{
    // Opened on the real engine before the path changes, to show later failed loads leave a
    // working connection alone.
    TMkSqlite earlier;
    earlier.Open();
    earlier.ExecSQL("create table t(x integer); insert into t values(7)");

    sqlite3api::SetSqliteLibraryPath(GetParam().path(dir));
    // Merely setting a new path already leaves the binding unloaded, before any load is tried.
    EXPECT_FALSE(sqlite3api::IsSqliteLoaded());
    TMkSqlite db;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a failed load is not remembered
        EXPECT_EQ(ErrorOf([&] { db.Open(); }), GetParam().message) << attempt;
        EXPECT_FALSE(sqlite3api::IsSqliteLoaded());
        EXPECT_FALSE(db.Connected());
    }
    // A direct load fails with the same text as a load reached through Open.
    EXPECT_EQ(ErrorOf([] { sqlite3api::LoadSqliteLibrary(); }), GetParam().message);
    // The earlier binding is untouched, so the open connection still works.
    EXPECT_EQ(Rows(earlier, "select x from t"), std::vector<std::string>{"7"});

    // After restoring the default path the same TMkSqlite that failed twice opens normally, so a
    // failed Open leaves it reusable.
    sqlite3api::SetSqliteLibraryPath(sqlite3api::kDefaultSqliteLibrary);
    db.Open();
    EXPECT_TRUE(sqlite3api::IsSqliteLoaded());
    EXPECT_EQ(Rows(db, "select 1 + 1"), std::vector<std::string>{"2"});
}

// A missing file, a file that is not a library and an unknown soname all give the same not-found
// text; only the stub, which loads but lacks one function, gets a message naming that function.
INSTANTIATE_TEST_SUITE_P(
    Binding, LoadFailureTest,
    ::testing::Values(LoadFailure{"MissingFile", [](const TempDir& d) { return d.File("libsqlite3.so.0"); },
                                  "sqlite3.dll not found in path"},
                      LoadFailure{"NotALibrary", [](const TempDir& d) { return d.Write("fake.so", "not a library"); },
                                  "sqlite3.dll not found in path"},
                      LoadFailure{"UnknownName", [](const TempDir&) { return std::string("libql-no-such-lib.so.0"); },
                                  "sqlite3.dll not found in path"},
                      LoadFailure{"LacksAggregateCount",
                                  [](const TempDir&) { return std::string(QL_STUB_SQLITE_LIBRARY); },
                                  "sqlite missing function sqlite3_aggregate_count"}),
    [](const auto& tc) { return std::string(tc.param.what); });

}  // namespace
}  // namespace ql::test
