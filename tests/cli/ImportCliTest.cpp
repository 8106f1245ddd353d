// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportTexts.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ql::test {
namespace {

// Runs qlq import against a fresh bank in a temporary directory and checks the stderr report, the
// exit code and the number of GameQ rows. The fixture creates the bank and closes it at
// construction. QuestionCount reopens the bank for each count, so every check sees only what an
// import committed. QlqImportFailure reuses the fixture with a table of failures; each must exit 2
// with a given stderr prefix and leave the bank file byte for byte as it was. Other tests cover a
// repeated import, a forced encoding, two concurrent imports through ChildProcess and the progress
// bar on a terminal.
class QlqImport : public testing::Test {
protected:
    QlqImport() { CreateBank(bank_)->Close(); }

    ProcessResult Import(const std::string& file) { return RunProcess("qlq", {"import", "--bank", bank_, file}); }
    int QuestionCount()
    {
        return std::stoi(VarToStr(OpenBank(bank_)->Query("select count(*) from GameQ")->FieldValue(0)));
    }

    TempDir dir_;
    // Members are built in declaration order, so dir_ exists before bank_ asks it for a path, and
    // both exist before the constructor body creates the bank.
    const std::string bank_ = dir_.File("GameData.mdb");
};

TEST_F(QlqImport, SecondImportOfTheSameFileInsertsNothing)
{
    // Two lines have a bar and are read; the line without a bar is skipped. The blank line is
    // counted in neither total, so the report says 2 read, 2 added and 1 skipped.
    const std::string file = dir_.Write("q.txt", "床前明月光的下一句|疑是地上霜\n\nno bar here\nIt's|yes\n");
    const auto first = Import(file);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Messages only, all on stderr, which is no terminal here: no progress bar.
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "保存数据成功!\n读入: 2 题\n新增: 2 题\n题库中已有: 0 题\n没有“|”而跳过: 1 行\n");

    // The same two questions again: both are found in the bank, none is added, and the count stays
    // at 2.
    const auto second = Import(file);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("新增: 0 题\n"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("题库中已有: 2 题\n"), std::string::npos) << second.err;
    EXPECT_EQ(QuestionCount(), 2);
}

TEST_F(QlqImport, EncodingOptionForcesTheReadingAndUndecodableLinesAreReported)
{
    // 木|水 in GBK, which is also valid UTF-8 holding characters GBK lacks.
    const std::string file = dir_.Write("q.txt", "\xC4\xBE|\xCB\xAE\n");
    const auto asUtf8 = RunProcess("qlq", {"import", "--bank", bank_, "--encoding", "utf-8", file});
    ASSERT_EQ(asUtf8.exitCode, 0) << asUtf8.err;
    EXPECT_NE(asUtf8.err.find("第 1 行不是 utf-8 文本"), std::string::npos) << asUtf8.err;
    EXPECT_EQ(QuestionCount(), 0);

    // Without --encoding no line is reported, and the stored question is exactly the first two
    // bytes of the file.
    const auto guessed = Import(file);
    ASSERT_EQ(guessed.exitCode, 0) << guessed.err;
    EXPECT_EQ(guessed.err.find("第 1 行"), std::string::npos) << guessed.err;
    EXPECT_EQ(VarToStr(OpenBank(bank_)->Query("select Q from GameQ")->FieldValue(0)), "\xC4\xBE");

    // An encoding name outside the three accepted ones is a usage error.
    const auto bad = RunProcess("qlq", {"import", "--bank", bank_, "--encoding", "latin1", file});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--encoding 只能是 gbk、utf-8 或 utf-16"), std::string::npos) << bad.err;
}

struct FailureCase {
    const char* name;
    const char* bankSql;  // prepares the bank, or ""
    enum class File { Good, Directory, Missing, Unreadable } file;
    const char* message;  // expected at the start of stderr
};

// Makes gtest print the case's name for a parameter instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class QlqImportFailure : public QlqImport, public testing::WithParamInterface<FailureCase> { };

TEST_P(QlqImportFailure, ExitsTwoAndLeavesTheBankUnchanged)
{
    const FailureCase& c = GetParam();
    // Checks the first character, so an empty bankSql prepares nothing.
    if (*c.bankSql)
        OpenBank(bank_)->ExecSQL(c.bankSql);
    std::string file = dir_.Write("q.txt", "first|1\nsecond|2\nthird|3\n");
    if (c.file == FailureCase::File::Directory)
        file = dir_.Path();
    if (c.file == FailureCase::File::Missing)
        file = dir_.File("absent.txt");
    // Exists, but reading it from offset 0 fails (EIO), even for root.
    if (c.file == FailureCase::File::Unreadable)
        file = "/proc/self/mem";
    // The bank's bytes are saved before the import, for the byte-for-byte comparison afterwards.
    const std::string before = ReadFile(bank_);

    const auto r = Import(file);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(ReadFile(bank_), before);
    EXPECT_EQ(QuestionCount(), 0);
}

// The trigger lets 'first' in and aborts on 'second'. An unchanged bank therefore means the row
// already saved is undone too.
INSTANTIATE_TEST_SUITE_P(
    Cases, QlqImportFailure,
    testing::Values(FailureCase{"SaveFailsOnSecondRow",
                                "create trigger refuse before insert on GameQ when new.Q = 'second' "
                                "begin select raise(abort, 'refused'); end",
                                FailureCase::File::Good, importtext::SaveFailedPrefix},
                    FailureCase{"UnreadableFile", "", FailureCase::File::Unreadable, importtext::ImportFailedPrefix},
                    FailureCase{"Directory", "", FailureCase::File::Directory, importtext::FileMissing},
                    FailureCase{"MissingFile", "", FailureCase::File::Missing, importtext::FileMissing}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(QlqImport, TwoImportsIntoOneBankAtOnceNeitherHangsNorLosesRows)
{
    // Two files of distinct questions, long enough for the two saves to meet.
    std::string fileA, fileB;
    // 20000 distinct questions in each file, so that the two saves overlap in time.
    for (int i = 0; i < 20000; ++i) {
        fileA += "question A" + std::to_string(i) + "|answer\n";
        fileB += "question B" + std::to_string(i) + "|answer\n";
    }
    const std::vector<std::string> files = {dir_.Write("a.txt", fileA), dir_.Write("b.txt", fileB)};
    std::vector<std::unique_ptr<ChildProcess>> imports;
    for (const std::string& file : files)
        imports.push_back(
            std::make_unique<ChildProcess>("qlq", std::vector<std::string>{"import", "--bank", bank_, file}));

    int completed = 0;
    for (auto& import : imports) {
        // Wait returns no value when the 60 seconds pass, which is how a hang is detected.
        const std::optional<int> code = import->Wait(std::chrono::seconds(60));
        ASSERT_TRUE(code.has_value()) << "an import hangs";
        if (*code == 0) {
            ++completed;
            EXPECT_NE(import->Err().find("新增: 20000 题\n"), std::string::npos) << import->Err();
        } else {
            // The one that had to give way says why and stores nothing.
            EXPECT_EQ(*code, 2);
            // 5 is SQLite's busy code, shown with its message; the losing import's whole stderr is
            // this one line.
            EXPECT_EQ(import->Err(), std::string(importtext::SaveFailedPrefix) + "5:database is locked\n");
        }
    }
    EXPECT_GE(completed, 1);
    // Only whole imports count: the total is 20000 or 40000, never a partial save.
    EXPECT_EQ(QuestionCount(), 20000 * completed);
}

TEST_F(QlqImport, ShowsAProgressBarOnATerminal)
{
    const std::string file = dir_.Write("q.txt", "first|1\nsecond|2\n");
    const std::string out = RunOnTerminal("qlq", {"import", "--bank", bank_, file});
    // Each step draws its bar under its own title; both end full under the
    // title of the flag update, which closes each step.
    for (const char* title : {importtext::ImportTitle, importtext::SaveTitle})
        EXPECT_NE(out.find(std::string(title) + " ["), std::string::npos) << title << "\n" << out;
    // A full bar is 30 '#' at 100%. The second search starts past the first match, so it needs a
    // separate full bar, one for each step.
    const std::string full = std::string(importtext::FlagTitle) + " [" + std::string(30, '#') + "] 100%";
    const size_t first = out.find(full);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(full, first + 1), std::string::npos) << out;
    EXPECT_NE(out.find("新增: 2 题"), std::string::npos) << out;
    EXPECT_EQ(QuestionCount(), 2);
}

TEST_F(QlqImport, MissingBankIsAFailureAndIsNotCreated)
{
    const std::string absent = dir_.File("nobank.mdb");
    const auto r = RunProcess("qlq", {"import", "--bank", absent, dir_.Write("q.txt", "a|b\n")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.empty());
    // A missing bank is an error, and the import does not create the file.
    EXPECT_FALSE(std::filesystem::exists(absent));
}

}  // namespace
}  // namespace ql::test
