// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestBank.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ql::test {
namespace {

// The bank the build puts next to the executables, read from a copy so that
// nothing here can change it.
class SampleBank : public testing::Test {
protected:
    // The fixture copies the shipped bank into its own temporary directory and opens only the
    // copy, so no test here can change the original. dir_ is declared before bank_, so it already
    // exists when the constructor body copies into it, and it outlives the open connection when
    // the fixture is destroyed.
    SampleBank()
    {
        std::filesystem::copy_file(std::string(QL_BIN_DIR) + "/GameData.mdb", dir_.File("GameData.mdb"));
        bank_ = OpenBank(dir_.File("GameData.mdb"));
    }

    // Deciphered answer (UTF-8) of the question (UTF-8), or "" when absent.
    std::string AnswerOf(const std::string& question)
    {
        // Questions are stored as GBK, so the UTF-8 question is converted before it is compared
        // with Q. Only the first matching row is read.
        auto s = bank_->Query("select A from GameQ where Q = '" + Gbk(question) + "'");
        // If no row matches, the result is an empty string. Otherwise the stored cipher text is
        // deciphered with AnswerKey and turned back into UTF-8.
        return s->Eof() ? "" : GbkToUtf8(Decrypt(VarToStr(s->FieldValue(0)), AnswerKey));
    }
    // The whole statement, including any Chinese like-patterns, is converted to GBK so that it
    // matches the stored bytes. The first field of the first row is then parsed as an integer.
    int Count(const std::string& sqlUtf8) { return std::stoi(VarToStr(bank_->Query(Gbk(sqlUtf8))->FieldValue(0))); }

    TempDir dir_;
    std::unique_ptr<TMkSqlite> bank_;
};

TEST_F(SampleBank, HoldsPoemAndHandWrittenQuestions)
{
    EXPECT_EQ(AnswerOf("床前明月光的下一句"), "疑是地上霜");
    EXPECT_EQ(AnswerOf("《夜思》的作者是"), "李白");
    EXPECT_EQ(AnswerOf("Quenlor卡牌中底色为“绿色”的牌属于"), "防护类卡牌");
    EXPECT_GT(Count("select count(*) from GameQ where Q like '%明月%'"), 5);
    EXPECT_GT(Count("select count(*) from GameQ"), 2000);
    EXPECT_EQ(Count("select count(*) from GameQ where Q is null or A is null or spell is null"), 0);
    EXPECT_EQ(Count("select count(*) from GameQ where Q like '%?%'"), 0);  // nothing lost to GBK
    EXPECT_EQ(Count("select Flag from ImportFlag"), 1);
}

TEST_F(SampleBank, SpellCodeFindsTheLineByItsInitials)
{
    // The spell column holds initials codes, so the initials of 床前明月光 (CQMYG) should match inside
    // the code of the whole question.
    auto s = bank_->Query("select Q from GameQ where spell like '%CQMYG%'");
    bool found = false;
    // Several questions may share these initials, so every matching row is checked. Once found is
    // true, it stays true.
    for (; !s->Eof(); s->Next())
        found = found || VarToStr(s->FieldValue(0)) == Gbk("床前明月光的下一句");
    EXPECT_TRUE(found);
}

TEST_F(SampleBank, QlqSearchFindsPoemQuestions)
{
    const std::string bank = dir_.File("GameData.mdb");
    // The search runs the separate qlq program against the copy. The output must show both the
    // question and its answer.
    const auto byInitials = RunProcess("qlq", {"search", "--bank", bank, "--mode", "1", "CQMYG"});
    EXPECT_EQ(byInitials.exitCode, 0) << byInitials.err;
    EXPECT_NE(byInitials.out.find("床前明月光的下一句"), std::string::npos) << byInitials.out;
    EXPECT_NE(byInitials.out.find("疑是地上霜"), std::string::npos) << byInitials.out;

    const auto byCharacters = RunProcess("qlq", {"search", "--bank", bank, "明月"});
    EXPECT_EQ(byCharacters.exitCode, 0) << byCharacters.err;
    EXPECT_NE(byCharacters.out.find("明月"), std::string::npos) << byCharacters.out;
    EXPECT_NE(byCharacters.out.find("的下一句"), std::string::npos) << byCharacters.out;
}

}  // namespace
}  // namespace ql::test
