// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportTexts.h"
#include "import/KnownQuestions.h"
#include "import/QuestionImport.h"
#include "pinyin/IMCode.h"
#include "questionbank/ColumnCache.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>

#include <string>
#include <vector>

namespace ql::test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;  // question, answer (GBK)

class SaveQuestions : public testing::Test, public BankFixture {
protected:
    // Reads the file text (UTF-8, written as GBK) and saves it into the bank.
    ImportStepResult ImportAndSave(QuestionImport& import, const std::string& utf8)
    {
        const auto read = import.ImportToPreview(QuestionFile("q.txt", Gbk(utf8)));
        EXPECT_TRUE(read.ok()) << read.message;
        return import.SavePreview(Bank());
    }
    ImportStepResult ImportAndSave(const std::string& utf8)
    {
        QuestionImport import;
        return ImportAndSave(import, utf8);
    }
};

TEST_F(SaveQuestions, StoresQuestionCipheredAnswerAndSpellAndSetsTheFlag)
{
    QuestionImport import;
    const auto r = ImportAndSave(import, "床前明月光的下一句|疑是地上霜\n  Apple 树 | 苹果 \n");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(Questions(), (Rows{{Gbk("床前明月光的下一句"), Gbk("疑是地上霜")}, {Gbk("Apple 树"), Gbk("苹果")}}));
    EXPECT_EQ(Scalar("select spell from GameQ where rowid = 1"), TextToSpell(Gbk("床前明月光的下一句"), 0, 255));
    EXPECT_EQ(Scalar("select spell from GameQ where rowid = 2"), TextToSpell(Gbk("Apple 树"), 0, 255));
    // The answer column holds upper-case hex: 2 digits of seed + 2 per byte.
    const std::string cipher = Scalar("select A from GameQ where rowid = 2");
    EXPECT_EQ(cipher.size(), 2 + 2 * Gbk("苹果").size());
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(Scalar("select Flag from ImportFlag"), "1");
    EXPECT_EQ(import.Summary().inserted, 2);
    EXPECT_EQ(import.Summary().alreadyInBank, 0);
}

TEST_F(SaveQuestions, FileSavedTwiceInsertsItsQuestionsOnce)
{
    const std::string file = "一|1\n二|2\n一|again\n";  // the repeat inside the file counts too
    QuestionImport first;
    ASSERT_TRUE(ImportAndSave(first, file).ok());
    EXPECT_EQ(first.Summary().inserted, 2);
    EXPECT_EQ(first.Summary().alreadyInBank, 1);

    QuestionImport second;
    ASSERT_TRUE(ImportAndSave(second, file).ok());
    EXPECT_EQ(second.Summary().inserted, 0);
    EXPECT_EQ(second.Summary().alreadyInBank, 3);
    EXPECT_EQ(Questions(), (Rows{{Gbk("一"), "1"}, {Gbk("二"), "2"}}));
}

TEST_F(SaveQuestions, EmptyPreviewStillSetsTheFlag)
{
    QuestionImport import;
    ASSERT_TRUE(ImportAndSave(import, "").ok());
    EXPECT_EQ(Scalar("select count(*) from GameQ"), "0");
    EXPECT_EQ(Scalar("select Flag from ImportFlag"), "1");
}

// The duplicate rule written out plainly, as a reference: the same number of
// GBK characters, each one the same bytes, or both one-byte ASCII letters
// equal but for case.
bool SameQuestion(const std::string& a, const std::string& b)
{
    const auto ca = GbkCharacters(a), cb = GbkCharacters(b);
    if (ca.size() != cb.size())
        return false;
    for (size_t i = 0; i < ca.size(); ++i) {
        const bool letters = ca[i].size() == 1 && cb[i].size() == 1 &&
                             std::isalpha(static_cast<unsigned char>(ca[i][0])) &&
                             std::isalpha(static_cast<unsigned char>(cb[i][0]));
        if (letters ? std::toupper(static_cast<unsigned char>(ca[i][0])) !=
                          std::toupper(static_cast<unsigned char>(cb[i][0]))
                    : ca[i] != cb[i])
            return false;
    }
    return true;
}

// One line of the question file and whether the save stores it.
struct DuplicateCase {
    std::string question;  // GBK
    bool stored;
    const char* why;
};

TEST_F(SaveQuestions, DuplicateTestAgreesWithThePlainRule)
{
    // 乢 is 81 5F, 乣 is 81 60: a trail byte of "_" or "`" beside a letter.
    // 亐 is 81 61 and 乗 is 81 41: the same character but for a trail byte
    // that looks like "a" / "A", which must not be case-folded.
    const std::vector<std::string> bank = {"Apple tree",
                                           "100% sure",
                                           "axb",
                                           Gbk("乣字"),
                                           Gbk("李白字什么"),
                                           "\x81\x61z",
                                           "Q\x81\x20"
                                           "a",
                                           ""};
    const std::vector<DuplicateCase> cases = {
        {"Apple tree", false, "same text"},
        {"aPPLE TREE", false, "other ASCII case"},
        {"100% SURE", false, "percent sign as itself, other case"},
        {Gbk("李白字_么"), true, "underscore is no wildcard"},
        {Gbk("李白字%"), true, "percent sign is no wildcard"},
        {"1%e", true, "percent sign is no wildcard"},
        {"a_b", true, "underscore is no wildcard"},
        {"Apple", true, "a prefix of a stored question"},
        {Gbk("乢字"), true, "GBK trail byte 5F is no underscore"},
        {Gbk("乣字"), false, "GBK character itself"},
        {"\x81\x41z", true, "trail byte 'A' differs from trail byte 'a'"},
        {"\x81\x61Z", false, "trail byte kept, lone letter folded"},
        // Not GBK: the file's line is skipped as undecodable (the rule itself
        // is checked on KnownQuestions below).
        {"q\x81\x20"
         "A",
         false, "a lead byte without trail byte is a character of its own"},
        {"", false, "the empty question is in the bank"},
        {"New one", true, "new"},
        {"NEW ONE", false, "case variant of a row stored earlier in this save"},
        {"new one", false, "repeat within the file"},
        {Gbk("李白字_么"), false, "repeat of a new question with an underscore"},
    };

    // The table agrees with the reference rule.
    std::vector<std::string> expected = bank;
    for (const DuplicateCase& c : cases) {
        bool known = false;
        for (const std::string& q : expected)
            known = known || SameQuestion(q, c.question);
        ASSERT_EQ(!known, c.stored) << c.why;
        if (!known)
            expected.push_back(c.question);
    }

    for (const std::string& q : bank)
        Bank().ExecSQL("insert into GameQ (Q, A, spell) values ('" + q + "', '00', '')");
    std::string file;
    for (const DuplicateCase& c : cases)
        file += c.question + "|answer\n";
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", file)).ok());
    ASSERT_EQ(import.Rows().size(), cases.size() - 1);
    EXPECT_EQ(import.Summary().undecodableLines, std::vector<int>{13});
    const auto r = import.SavePreview(Bank());
    ASSERT_TRUE(r.ok()) << r.message;

    std::vector<std::string> stored;
    for (const auto& [q, a] : Questions())
        stored.push_back(q);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(import.Summary().inserted, static_cast<int>(expected.size() - bank.size()));
    EXPECT_EQ(import.Summary().alreadyInBank, static_cast<int>(cases.size() - 1 - (expected.size() - bank.size())));
}

TEST_F(SaveQuestions, ALeadByteWithoutTrailByteIsACharacterOfItsOwn)
{
    // Such bytes no longer come from a question file, but a bank may hold them.
    Bank().ExecSQL("insert into GameQ (Q, A, spell) values ('Q\x81\x20"
                   "a', '00', '')");
    std::vector<PreviewRow> rows(2);
    rows[0].question = "q\x81\x20"
                       "A";
    rows[1].question = "q\x81\x20"
                       "B";
    KnownQuestions known(Bank(), rows);
    EXPECT_TRUE(known.Contains(0));
    EXPECT_FALSE(known.Contains(1));
}

TEST_F(SaveQuestions, TheColumnCacheAnswersTheDuplicateTestAsTheEngineDoes)
{
    const std::vector<std::string> bank = {"Apple tree",
                                           "100% sure",
                                           Gbk("乣字"),
                                           "\x81\x61z",
                                           "Q\x81\x20"
                                           "a",
                                           ""};
    for (const std::string& q : bank)
        Bank().ExecSQL("insert into GameQ (Q, A, spell) values (" + SqlStringLiteral(q) + ", '00', '')");
    Bank().ExecSQL("insert into GameQ (Q, A, spell) values (NULL, '00', ''), (42, '00', ''), (x'41', '00', '')");
    std::vector<PreviewRow> rows;
    for (const std::string q : {"APPLE TREE", "100% SURE", "100_ sure", "\x81\x61Z", "\x81\x41z",
                                "q\x81\x20"
                                "A",
                                "", "42", "a", "new"}) {
        rows.emplace_back();
        rows.back().question = q;
    }
    rows.push_back(rows.back());
    rows.back().question = Gbk("乣字");

    const test::TempDir cache;
    ASSERT_TRUE(LoadColumns(Bank(), cache.Path(), 0));
    TMkSqlTransaction transaction(Bank());
    ASSERT_TRUE(MapMatchingColumns(Bank(), cache.Path()));
    KnownQuestions fromColumns(Bank(), rows, cache.Path());
    KnownQuestions fromEngine(Bank(), rows, test::TempDir().Path());
    // A bank without an index on Q is read whole instead of looked up.
    Bank().ExecSQL("DROP INDEX GameQ_Q");
    KnownQuestions withoutIndex(Bank(), rows, test::TempDir().Path());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(fromColumns.Contains(i), fromEngine.Contains(i)) << rows[i].question;
        EXPECT_EQ(withoutIndex.Contains(i), fromEngine.Contains(i)) << rows[i].question;
    }
    EXPECT_TRUE(fromColumns.Contains(0));   // APPLE TREE
    EXPECT_TRUE(fromColumns.Contains(8));   // a: the blob, as text
    EXPECT_TRUE(fromColumns.Contains(7));   // 42: the number, as text
    EXPECT_FALSE(fromColumns.Contains(9));  // new
}

TEST_F(SaveQuestions, ASaveIntoACachedBankLeavesItsRowsBesideTheCache)
{
    const test::TempDir cache;
    ScopedEnv env;
    env.Set("XDG_CACHE_HOME", cache.Path());
    ASSERT_TRUE(ImportAndSave("床前明月光|疑是地上霜\n").ok());
    ASSERT_TRUE(LoadColumns(Bank(), ColumnCacheDir(), 0));
    QuestionImport import;
    ASSERT_TRUE(ImportAndSave(import, "举头望明月|低头思故乡\n床前明月光|重复\n明月几时有|把酒问青天\n").ok());
    EXPECT_EQ(import.Summary().inserted, 2);
    // No rebuild follows: the cache with the rows added matches the bank.
    const auto columns = MapMatchingColumns(Bank(), ColumnCacheDir());
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->columns->RowCount(), 1u);
    EXPECT_EQ(columns->DeltaRows(), 2u);
    EXPECT_EQ(columns->delta->Question(0), Gbk("举头望明月"));
    EXPECT_EQ(columns->delta->Question(1), Gbk("明月几时有"));
}

TEST_F(SaveQuestions, NullQuestionInTheBankEqualsNothing)
{
    Bank().ExecSQL("insert into GameQ (Q, A, spell) values (NULL, '00', '')");
    Bank().ExecSQL("insert into GameQ (Q, A, spell) values (42, '00', '')");
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", "|empty\n42|number\n")).ok());
    ASSERT_TRUE(import.SavePreview(Bank()).ok());
    EXPECT_EQ(import.Summary().inserted, 1);  // the empty question; 42 is there as a number
    EXPECT_EQ(Scalar("select count(*) from GameQ where Q = ''"), "1");
}

TEST_F(SaveQuestions, QuoteInQuestionIsStoredExactlyAndRunsNothing)
{
    const std::vector<std::string> questions = {"a'); drop table GameQ; --", "It's", "''", "x' or '1'='1"};
    std::string file;
    for (const auto& q : questions)
        file += q + "|it's'\n";
    QuestionImport import;
    ASSERT_TRUE(ImportAndSave(import, file).ok());
    Rows expected;
    for (const auto& q : questions)
        expected.emplace_back(q, "it's'");
    EXPECT_EQ(Questions(), expected);
    EXPECT_EQ(Scalar("select count(*) from sqlite_master where name = 'GameQ'"), "1");
    EXPECT_EQ(Scalar("select count(*) from sqlite_master where name = 'ImportFlag'"), "1");

    // The duplicate test reads the quotes the same way: all found again.
    QuestionImport again;
    ASSERT_TRUE(ImportAndSave(again, file).ok());
    EXPECT_EQ(again.Summary().alreadyInBank, static_cast<int>(questions.size()));
    EXPECT_EQ(Questions(), expected);
}

struct SabotageCase {
    const char* name;
    const char* sql;         // run on the bank before the save
    const char* reasonPart;  // expected in the failure message
};

void PrintTo(const SabotageCase& c, std::ostream* os) { *os << c.name; }

class FailingSave : public SaveQuestions, public testing::WithParamInterface<SabotageCase> { };

TEST_P(FailingSave, RollsBackEveryRowOfTheSave)
{
    ASSERT_TRUE(ImportAndSave("earlier|0\n").ok());
    Bank().ExecSQL("update ImportFlag set Flag = 0");
    Bank().ExecSQL(GetParam().sql);

    QuestionImport import;
    const auto r = ImportAndSave(import, "first|1\nsecond|2\nthird|3\nfourth|4\n");
    EXPECT_EQ(r.status, ImportStepResult::Status::Failed);
    EXPECT_EQ(r.message.rfind(importtext::SaveFailedPrefix, 0), 0u) << r.message;
    EXPECT_NE(r.message.find(GetParam().reasonPart), std::string::npos) << r.message;
    EXPECT_EQ(import.Summary().inserted, 0);
    EXPECT_EQ(Questions(), (Rows{{"earlier", "0"}}));
    EXPECT_EQ(Bank().TransactionDepth(), 0);
    // Nothing of the save holds the bank any more: another connection can write.
    auto other = OpenBank(Path());
    other->StatementTimeout = 0;
    EXPECT_NO_THROW(other->ExecSQL("begin immediate"));
    other->ExecSQL("rollback");
}

INSTANTIATE_TEST_SUITE_P(
    Midway, FailingSave,
    testing::Values(SabotageCase{"InsertOfThirdRow",
                                 "create trigger refuse_third before insert on GameQ when new.Q = 'third' "
                                 "begin select raise(abort, 'row three refused'); end",
                                 "row three refused"},
                    SabotageCase{"FlagUpdate",
                                 "create trigger refuse_flag before update on ImportFlag "
                                 "begin select raise(abort, 'flag refused'); end",
                                 "flag refused"},
                    SabotageCase{"FlagTableGone", "drop table ImportFlag", "ImportFlag"}),
    [](const testing::TestParamInfo<SabotageCase>& p) { return std::string(p.param.name); });

TEST_F(SaveQuestions, EverySaveStaysOneTransactionAfterTheEngineEndedOneByItself)
{
    // RAISE(ROLLBACK) ends the whole transaction inside the engine, as a full
    // disk or an I/O error does.
    Bank().ExecSQL("create trigger refuse before insert on GameQ when new.Q = 'refused' "
                   "begin select raise(rollback, 'refused by trigger'); end");
    const auto save = [&](const std::string& file, const std::function<void()>& midway = {}) {
        QuestionImport import;
        EXPECT_TRUE(import.ImportToPreview(QuestionFile("q.txt", file)).ok());
        ImportProgress progress;
        if (midway)
            progress.setTitle = [&](const std::string&) { midway(); };  // after the rows, before the commit
        return import.SavePreview(Bank(), progress);
    };

    const auto first = save("one|1\nrefused|2\n");
    EXPECT_EQ(first.status, ImportStepResult::Status::Failed);
    EXPECT_NE(first.message.find("refused by trigger"), std::string::npos) << first.message;
    const auto second = save("two|1\nrefused|2\n");
    EXPECT_EQ(second.status, ImportStepResult::Status::Failed);
    EXPECT_TRUE(Questions().empty());

    // The third save's rows stay unseen by other connections until its commit.
    auto other = OpenBank(Path());
    std::string seenMidway;
    const auto third =
        save("three|3\n", [&] { seenMidway = VarToStr(other->Query("select count(*) from GameQ")->FieldValue(0)); });
    EXPECT_TRUE(third.ok()) << third.message;
    EXPECT_EQ(seenMidway, "0");
    EXPECT_EQ(Questions(), (Rows{{"three", "3"}}));
    EXPECT_EQ(Bank().TransactionDepth(), 0);
}

TEST_F(SaveQuestions, TwoSavesAtOnceOneFailsAtOnceTheOtherCompletesNoRowLost)
{
    // The second save runs on its own connection while the first one holds
    // the write lock, after its rows and before its commit. The second has
    // read the bank and now wants to write: waiting would deadlock, since the
    // first one's commit waits for that read to end.
    auto other = OpenBank(Path());
    other->StatementTimeout = 20000;
    QuestionImport second;
    ASSERT_TRUE(second.ImportToPreview(QuestionFile("second.txt", "b1|1\nb2|2\n")).ok());
    ImportStepResult secondResult;
    long long secondMs = -1;
    QuestionImport first;
    ASSERT_TRUE(first.ImportToPreview(QuestionFile("first.txt", "a1|1\na2|2\na3|3\n")).ok());
    const ImportProgress midway{
        {}, [&](const std::string&) {
            const auto start = std::chrono::steady_clock::now();
            secondResult = second.SavePreview(*other);
            secondMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        }};
    const auto firstResult = first.SavePreview(Bank(), midway);

    EXPECT_TRUE(firstResult.ok()) << firstResult.message;
    EXPECT_EQ(secondResult.message, std::string(importtext::SaveFailedPrefix) + "5:database is locked");
    EXPECT_LT(secondMs, 10000);
    EXPECT_EQ(Questions(), (Rows{{"a1", "1"}, {"a2", "2"}, {"a3", "3"}}));
    EXPECT_EQ(other->TransactionDepth(), 0);

    // Tried again once the bank is free, the second save completes.
    ASSERT_TRUE(second.SavePreview(*other).ok());
    EXPECT_EQ(Questions().size(), 5u);
}

TEST_F(SaveQuestions, ABankOpenedByDbNameAndOpenSavesWithTheGbkLike)
{
    ASSERT_TRUE(ImportAndSave("床前明月光的下一句|疑是地上霜\n").ok());
    TMkSqlite bank;  // the start-up way: dbName, then Open
    bank.dbName = Path();
    bank.Open();
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", Gbk("床前明日光的下一句|不同的题\n"))).ok());
    ASSERT_TRUE(import.SavePreview(bank).ok());
    EXPECT_EQ(import.Summary().inserted, 1);
    // The save left the GBK-aware like() on the connection for what follows.
    EXPECT_EQ(VarToStr(bank.Query("select count(*) from GameQ where Q like '%" + Gbk("明日") + "%'")->FieldValue(0)),
              "1");
}

TEST_F(SaveQuestions, LockedBankFailsTheSaveAndStoresNothing)
{
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", "a|1\nb|2\n")).ok());
    {
        // Another connection holds the bank's write lock and does not let go.
        auto other = OpenBank(Path());
        other->ExecSQL("begin exclusive");
        other->ExecSQL("insert into GameQ (Q, A, spell) values ('other', '00', '')");
        Bank().StatementTimeout = 0;
        const auto r = import.SavePreview(Bank());
        EXPECT_EQ(r.status, ImportStepResult::Status::Failed);
        EXPECT_EQ(r.message.rfind(importtext::SaveFailedPrefix, 0), 0u) << r.message;
        other->ExecSQL("rollback");
    }
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Scalar("select Flag from ImportFlag"), "0");
}

TEST_F(SaveQuestions, FailingStartTransactionIsReportedLikeOtherFailures)
{
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", "a|1\n")).ok());
    Bank().Close();  // StartTransaction cannot reach a closed database
    const auto r = import.SavePreview(Bank());
    EXPECT_EQ(r.status, ImportStepResult::Status::Failed);
    EXPECT_EQ(r.message, std::string(importtext::SaveFailedPrefix) + "Database is closed");
    EXPECT_EQ(import.Summary().inserted, 0);
}

TEST_F(SaveQuestions, ProgressRisesToExactlyOneHundred)
{
    std::string file;
    for (int i = 0; i < 250; ++i)
        file += "question " + std::to_string(i) + "|answer\n";
    file += "question 7|repeat\n";
    QuestionImport import;
    ASSERT_TRUE(import.ImportToPreview(QuestionFile("q.txt", file)).ok());
    std::vector<int> positions;
    std::vector<std::string> titles;
    const ImportProgress progress{[&](int p) { positions.push_back(p); },
                                  [&](const std::string& t) { titles.push_back(t); }};
    ASSERT_TRUE(import.SavePreview(Bank(), progress).ok());
    ASSERT_GT(positions.size(), 50u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LT(positions[i - 1], positions[i]);
    EXPECT_EQ(titles, std::vector<std::string>{importtext::FlagTitle});
    EXPECT_EQ(import.Summary().inserted, 250);
    EXPECT_EQ(import.Summary().alreadyInBank, 1);
}

}  // namespace
}  // namespace ql::test
