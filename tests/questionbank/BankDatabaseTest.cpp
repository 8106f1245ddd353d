// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/BankDatabase.h"

#include "sqlite/MkSqLite3.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ql::test {
namespace {

// Returns the first field of the first row as a string, so counts compare as text such as "0".
std::string Text(TMkSqlite& db, const std::string& sql) { return VarToStr(db.Query(sql)->FieldValue(0)); }

// Returns the message of any std::exception that f throws, or "(no error)", so a call that does
// not throw fails the find() checks below.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CreateBank, MakesTheTablesTheRowOfImportFlagAndTheIndex)
{
    TempDir dir;
    const std::string path = dir.File("GameData.mdb");
    CreateBank(path);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));

    auto bank = OpenBank(path);
    EXPECT_EQ(Text(*bank, "select count(*) from GameQ"), "0");
    EXPECT_EQ(Text(*bank, "select count(*) from ImportFlag"), "1");
    EXPECT_EQ(Text(*bank, "select Flag from ImportFlag"), "0");
    // Exactly one index on GameQ is expected.
    EXPECT_EQ(Text(*bank, "select count(*) from sqlite_master where type='index' and tbl_name='GameQ'"), "1");

    // The three columns come back as text, also when a value looks like a number.
    AddRawRow(*bank, "123", "'0A0B'", "456");
    auto row = bank->Query("select Q,A,spell from GameQ");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::holds_alternative<std::string>(row->FieldValue(i))) << i;
}

TEST(CreateBank, RefusesToOverwriteAnything)
{
    TempDir dir;
    const std::string path = dir.Write("GameData.mdb", "keep me");
    EXPECT_NE(ErrorOf([&] { CreateBank(path); }).find("文件已存在"), std::string::npos);
    EXPECT_EQ(ReadFile(path), "keep me");
    // A path naming an existing directory is refused with the same message.
    EXPECT_NE(ErrorOf([&] { CreateBank(dir.Path()); }).find("文件已存在"), std::string::npos);
}

TEST(CreateBank, FailureLeavesNoFileBehind)
{
    TempDir dir;
    // The folder does not exist, so CreateBank fails, and the test checks that no file appears at
    // the path.
    const std::string path = dir.File("missing-folder/GameData.mdb");
    EXPECT_THROW(CreateBank(path), std::exception);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OpenBank, RefusesAMissingFileWithoutCreatingIt)
{
    TempDir dir;
    const std::string path = dir.File("GameData.mdb");
    const std::string error = ErrorOf([&] { OpenBank(path); });
    EXPECT_NE(error.find("找不到题库"), std::string::npos) << error;
    // The message names the path that was asked for.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    // An empty path is refused with the same message.
    EXPECT_NE(ErrorOf([&] { OpenBank(""); }).find("找不到题库"), std::string::npos);
}

TEST(OpenBank, RefusesADirectory)
{
    TempDir dir;
    const std::string error = ErrorOf([&] { OpenBank(dir.Path()); });
    EXPECT_NE(error.find("是目录"), std::string::npos) << error;
}

TEST(OpenBank, AFileThatIsNoDatabaseFailsAtOnce)
{
    TempDir dir;
    const std::string path = dir.Write("GameData.mdb", std::string(4096, 'x'));
    // A page's worth of bytes that are no database fails on open with SQLite's code 26, in the
    // form "code:message".
    EXPECT_EQ(ErrorOf([&] { OpenBank(path); }), "26:file is not a database");
}

TEST(OpenBank, ConnectionHasTheGbkAwareLike)
{
    TempDir dir;
    const std::string path = dir.File("GameData.mdb");
    CreateBank(path);
    {
        // A plain connection, closed at the end of the block, writes GBK text; only the connection
        // from OpenBank is then asked to match a single GBK character inside it.
        TMkSqlite plain;
        plain.dbName = path;
        plain.Open();
        AddQuestion(plain, Gbk("我的朋友"), Gbk("答案"));
    }
    auto bank = OpenBank(path);
    EXPECT_EQ(Text(*bank, "select count(*) from GameQ where Q like '%" + Gbk("的") + "%'"), "1");
}

}  // namespace
}  // namespace ql::test
