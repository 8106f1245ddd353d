// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/BankDatabase.h"
#include "tests/support/TestBank.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ql::test {
namespace {

// Each test gets a new temporary directory with a bank of three questions. Two of them contain 明月.
// The third, 我的朋友, can be found by its stored spell initials WDPY.
class SearchCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // bankPath_ is set before the bank is made, because CreateBank takes this path and Search
        // passes it to every later qlq run.
        bankPath_ = dir_.File("bank.mdb");
        // The handle is local to SetUp, so the bank is no longer held open here when a test starts
        // qlq. Tests that add rows open it again with OpenBank.
        auto bank = CreateBank(bankPath_);
        // Gbk turns each UTF-8 literal into the GBK bytes the bank stores. The spell is stored as
        // given. The tests expect UTF-8 on stdout, so the search command must convert the stored
        // text back.
        AddQuestion(*bank, Gbk("床前明月光的下一句"), Gbk("疑是地上霜"), "CQMYGDXYJ");
        AddQuestion(*bank, Gbk("明月几时有的下一句"), Gbk("把酒问青天"), "MYJSYDXYJ");
        AddQuestion(*bank, Gbk("我的朋友"), Gbk("你"), "WDPY");
    }

    // args is taken by value, so the prepend below changes only this copy and not the caller's
    // list.
    ProcessResult Search(std::vector<std::string> args)
    {
        // Putting the subcommand and --bank first means each test passes only its options and
        // query words, in the order it wrote them.
        args.insert(args.begin(), {"search", "--bank", bankPath_});
        return RunProcess("qlq", args);
    }

    TempDir dir_;
    std::string bankPath_;
};

// Standard output is the hits alone, one a line, so that a pipe can count
// them; the status line is a message, on stderr.
TEST_F(SearchCli, ListsItemsWithAnswersAndTheStatusOnStderr)
{
    // 我的朋友 does not contain 明月, so exactly two hits are expected.
    const auto r = Search({"明月"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each hit is a running number with ")", then the question, a tab and the answer, and there is
    // no extra blank line after the last hit.
    EXPECT_EQ(r.out, "1)床前明月光的下一句\t疑是地上霜\n"
                     "2)明月几时有的下一句\t把酒问青天\n");
    // rfind(prefix, 0) == 0 tests whether the string starts with the prefix. Only the start is
    // fixed, because the elapsed time that follows changes from run to run.
    EXPECT_EQ(r.err.rfind("找到2条记录 耗时", 0), 0u) << r.err;
    // The last four bytes are 秒 (three bytes in UTF-8) plus the newline.
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "秒\n");
    // A single newline in stderr means the status is one line and nothing else was written there.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(SearchCli, JsonGivesOneObjectAHitWithQuestionAnswerAndStoredSpell)
{
    // The new question holds a double quote, a backslash and a tab, so the expected JSON shows how
    // each is escaped. The spell is stored as MY, not derived from the question.
    AddQuestion(*OpenBank(bankPath_), Gbk("明月\"引号\"\\和\t制表"), Gbk("答"), "MY");
    const auto r = Search({"--json", "明月"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Rows come in the order of the GBK bytes of Q.
    EXPECT_EQ(r.out, "{\"question\":\"床前明月光的下一句\",\"answer\":\"疑是地上霜\",\"spell\":\"CQMYGDXYJ\"}\n"
                     "{\"question\":\"明月\\\"引号\\\"\\\\和\\t制表\",\"answer\":\"答\",\"spell\":\"MY\"}\n"
                     "{\"question\":\"明月几时有的下一句\",\"answer\":\"把酒问青天\",\"spell\":\"MYJSYDXYJ\"}\n");
    // There are three hits now, because the added question also contains 明月.
    EXPECT_EQ(r.err.rfind("找到3条记录 耗时", 0), 0u) << r.err;

    // A JSON search with no hits still exits 1 and prints no empty array or other placeholder on
    // stdout.
    const auto none = Search({"--json", "大漠孤烟"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
}

TEST_F(SearchCli, WordsAreJoinedByABlankAndModeOneSearchesInitials)
{
    // Both words occur in the two poem questions, so exactly two records are reported.
    const auto words = Search({"明月", "下一句"});
    EXPECT_EQ(words.exitCode, 0);
    EXPECT_NE(words.err.find("找到2条记录"), std::string::npos) << words.err;

    // Mode 1 matches against the stored spell. Lower-case words wd and py still find the
    // upper-case WDPY.
    const auto initials = Search({"--mode", "1", "wd", "py"});
    EXPECT_EQ(initials.exitCode, 0) << initials.err;
    EXPECT_EQ(initials.out, "1)我的朋友\t你\n");
}

// A bank large enough for the column cache: the first search makes it, and
// a row that the sqlite3 shell inserts or deletes between two searches is
// found or gone at once; --no-cache leaves the cache alone.
TEST_F(SearchCli, TheColumnCacheFollowsRowsThatAnotherProgramWrites)
{
    // The recursive CTE counts i from 1 to 25000 and inserts one filler row per number. Each row
    // carries 64 x's to make the bank large. Filler answers are '00' and spells are 'FQ', so none
    // of them match the queries below.
    OpenBank(bankPath_)->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                                 "INSERT INTO GameQ (Q, A, spell) SELECT 'filler question ' || i || '" +
                                 std::string(64, 'x') + "', '00', 'FQ' FROM n");
    // Pointing XDG_CACHE_HOME into the temporary directory lets qlq processes started after setenv
    // write their cache where cacheFiles can count it.
    const std::string cacheHome = dir_.File("cache");
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // The old value is copied into a string, because the pointer getenv returns may not stay valid
    // after setenv.
    const std::string saved = previous ? previous : "";
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    // The error_code overload of directory_iterator gives the end iterator when the qlquery
    // directory does not exist yet. A missing directory then counts as zero files instead of
    // throwing.
    const auto cacheFiles = [&] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator(cacheHome + "/qlquery", ec),
                             std::filesystem::directory_iterator());
    };

    // Run with --no-cache, the large bank is searched without creating any cache file.
    EXPECT_EQ(Search({"--no-cache", "明月"}).exitCode, 0);
    EXPECT_EQ(cacheFiles(), 0);
    // The first cached search creates one cache file, even though it finds nothing.
    EXPECT_EQ(Search({"举头"}).exitCode, 1);
    EXPECT_EQ(cacheFiles(), 1);
    // The row is written the way an outside program would write it. The question is raw bytes cast
    // to TEXT, and the answer is encrypted with AnswerKey like the bank's other answers. The spell
    // JTWMY marks the row so it can be deleted later.
    const std::string insert = "INSERT INTO GameQ (Q,A,spell) VALUES(CAST(x'BED9CDB7CDFBC3F7D4C2' AS TEXT),'" +
                               Encrypt(Gbk("低头思故乡"), AnswerKey) + "','JTWMY')";
    // ASSERT stops the test if the sqlite3 shell failed, so the searches below never check a bank
    // that was not changed.
    ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {bankPath_, insert}).exitCode, 0);
    // The cache was built before the insert, yet the next search must find the new row without any
    // step in between.
    const auto found = Search({"举头"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, "1)举头望明月\t低头思故乡\n");
    // After the row is deleted outside qlq, the following search must report nothing again.
    ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {bankPath_, "DELETE FROM GameQ WHERE spell = 'JTWMY'"}).exitCode, 0);
    EXPECT_EQ(Search({"举头"}).exitCode, 1);
    // After the cache is rebuilt, the rows that were already there are still found, in the same
    // order as before.
    EXPECT_EQ(Search({"明月"}).out, "1)床前明月光的下一句\t疑是地上霜\n"
                                    "2)明月几时有的下一句\t把酒问青天\n");
    EXPECT_EQ(cacheFiles(), 1);  // made again in place, not beside

    // The previous value is restored, or the variable is removed if it was unset, so later tests
    // in this process do not inherit the temporary cache path.
    if (previous)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

TEST_F(SearchCli, NothingFoundExitsOne)
{
    // No question contains these words.
    const auto r = Search({"大漠孤烟"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // With no hits, stdout stays empty, and only the not-found status with its elapsed time goes
    // to stderr.
    EXPECT_EQ(r.err.rfind("未找到相关记录! 耗时", 0), 0u) << r.err;
}

TEST_F(SearchCli, QueryErrorExitsTwoWithTheMessageOnStderr)
{
    {
        // The inner block closes this handle before qlq runs against the bank.
        auto bank = OpenBank(bankPath_);
        // Without the GameQ table, the search query itself fails.
        bank->ExecSQL("drop table GameQ");
    }
    const auto r = Search({"明月"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The 1 after 查询发生错误 is SQLite's result code, followed by its message. The not-found status
    // line still follows the error on stderr.
    EXPECT_EQ(r.err.rfind("查询发生错误1:no such table: GameQ\n未找到相关记录! 耗时", 0), 0u) << r.err;
}

TEST_F(SearchCli, MissingBankOrBadArgumentsExitTwo)
{
    // The bank path names a file that does not exist in the temporary directory.
    const auto missing = RunProcess("qlq", {"search", "--bank", dir_.File("none.mdb"), "明月"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("找不到题库"), std::string::npos) << missing.err;
    // Opening with SQLite defaults would create an empty file. The check ensures a failed search
    // leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("none.mdb")));

    // Mode 3 is out of range, a query of only blanks counts as no query, and no query at all is a
    // usage error. All three exit 2.
    EXPECT_EQ(Search({"--mode", "3", "明月"}).exitCode, 2);
    EXPECT_EQ(Search({"  "}).exitCode, 2);
    EXPECT_EQ(Search({}).exitCode, 2);
}

// This test has no fixture, so it makes its own directory and runs new-bank directly.
TEST(NewBankCli, CreatesAnEmptyBankAndNeverOverwrites)
{
    TempDir dir;
    // A file name is bytes, whatever encoding they are in (中 in GBK here).
    const std::string path = dir.File("\xD6\xD0.mdb");
    // The path's bytes are passed to qlq unchanged, whatever encoding they are in.
    const auto created = RunProcess("qlq", {"new-bank", path});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    const auto search = RunProcess("qlq", {"search", "--bank", path, "x"});
    // Exit 1 means the new bank opened and searched correctly but has no rows; an error would have
    // given 2.
    EXPECT_EQ(search.exitCode, 1) << search.err;

    // The existing file is not a database. The check is that new-bank refuses any existing file
    // and leaves its bytes unchanged.
    const std::string existing = dir.Write("other.mdb", "keep me");
    const auto refused = RunProcess("qlq", {"new-bank", existing});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("文件已存在"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(existing), "keep me");
}

TEST(NewBankCli, ADiskThatFillsUpIsReportedAsSuchAndLeavesNoFile)
{
    // The loop runs with two different size limits, so the write fails at two different points in
    // building the bank.
    TempDir dir;
    // A file size limit of a few KiB stands in for a nearly full disk; the
    // shell ignores the limit's signal so that writes fail instead.
    for (const char* blocks : {"4", "16"}) {
        const std::string path = dir.File(std::string("full") + blocks + ".mdb");
        // In the sh -c script, $0 is the qlq binary, $1 the block limit and $2 the bank path. exec
        // replaces the shell, so the exit code is qlq's own.
        const auto r = RunProcess("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f \"$1\"; exec \"$0\" new-bank \"$2\"",
                                              BinPath("qlq"), blocks, path});
        EXPECT_EQ(r.exitCode, 2) << blocks;
        // SQLite can report a full disk either as an I/O error (code 10) or as a full database
        // (code 13), depending on which write fails. Either is accepted, in the form code, colon,
        // message.
        EXPECT_TRUE(r.err == "10:disk I/O error\n" || r.err == "13:database or disk is full\n")
            << blocks << ": " << r.err;
        // A bank that could not be fully written must not be left behind as a partial file.
        EXPECT_FALSE(std::filesystem::exists(path)) << blocks;
    }
}

// A stored question with escape sequences (set the window title, clear the
// screen) must not drive the user's terminal; in a pipe it stays as stored.
TEST_F(SearchCli, ControlCharactersShowVisiblyOnATerminalOnly)
{
    // These bytes are stored as raw bytes without Gbk conversion, so the escape sequences reach
    // the database exactly as written.
    AddQuestion(*OpenBank(bankPath_), "evil\x1B]0;title\x07\x1B[2J", "x\x1B[31m");
    // The sql command builds its ESC in the second column with char(27), so escapes made by a
    // query are tested as well as stored ones.
    const std::vector<std::vector<std::string>> commands = {
        {"search", "--bank", bankPath_, "evil"},
        {"sql", "--db", bankPath_, "select Q, 'x' || char(27) || '[31m' from GameQ where Q like 'evil%'"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        // On a terminal, control bytes appear in caret notation: ESC shows as ^[ and BEL as ^G.
        const std::string shown = RunOnTerminal("qlq", args);
        EXPECT_NE(shown.find("evil^[]0;title^G^[[2J"), std::string::npos) << shown;
        EXPECT_NE(shown.find("x^[[31m"), std::string::npos) << shown;
        // No raw ESC byte may reach the terminal, including in status lines or column headers.
        EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
        // Through a pipe, the stored bytes pass through unchanged so that other programs still
        // receive the original text.
        const auto piped = RunProcess("qlq", args);
        EXPECT_NE(piped.out.find("evil\x1B]0;title\x07\x1B[2J"), std::string::npos) << piped.out;
    }
}

TEST_F(SearchCli, FullSpellModeIsExplainedAsSearchingTheQuestionText)
{
    // The general help text must say that mode 2 searches the question text.
    const auto help = RunProcess("qlq", {"--help"});
    EXPECT_NE(help.out.find("2 (full pinyin) the question text"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace ql::test
