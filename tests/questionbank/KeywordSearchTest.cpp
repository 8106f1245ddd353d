// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/KeywordSearch.h"

#include "questionbank/BankDatabase.h"
#include "questionbank/SearchTexts.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ql::test {
namespace {

using Failure = SearchOutcome::Failure;

// Fixture giving each test a fresh bank file in its own temporary directory. Members are destroyed
// in reverse order: search_ first, then bank_, then dir_. The search is therefore gone before the
// bank it was built on, and the bank is closed before its directory goes.
class KeywordSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bank must exist before the search, because the search is constructed over *bank_.
        bank_ = CreateBank(dir_.File("GameData.mdb"));
        search_ = std::make_unique<KeywordSearch>(*bank_);
    }

    // Collects only the question text of the latest hits, in the order Run left them, so a test
    // can compare the list with a plain vector.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> out;
        for (const SearchHit& hit : search_->Hits())
            out.push_back(hit.question);
        return out;
    }

    TempDir dir_;
    std::unique_ptr<TMkSqlite> bank_;
    std::unique_ptr<KeywordSearch> search_;
};

// Thirty rows match and one does not. The query's limit caps the list at 24, and the ORDER BY on Q
// decides which 24 rows are kept.
TEST_F(KeywordSearchTest, ThirtyMatchesListTheFirst24ByQuestionNumberedFromOne)
{
    // Inserted backwards so that only the ORDER BY puts them in order.
    for (int i = 30; i >= 1; --i) {
        // Padding to two digits makes the byte order of the questions follow their numbers.
        // Unpadded, 题10 would sort before 题2.
        char number[8];
        std::snprintf(number, sizeof number, "%02d", i);
        AddQuestion(*bank_, Gbk("题") + number + Gbk("床前明月光"), Gbk("答") + number);
    }
    // Has no 明月, so it must not appear among the hits.
    AddQuestion(*bank_, Gbk("不相干的问题"), Gbk("无"));

    const SearchOutcome outcome = search_->Run(Gbk("明月"), 0);
    EXPECT_EQ(outcome.failure, Failure::None);
    EXPECT_EQ(outcome.errorMessage, "");
    const auto& hits = search_->Hits();
    // 30 rows match, but "limit 0,24" in the SQL stops at 24.
    ASSERT_EQ(hits.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", i + 1);
        // recNo counts positions in the list from 1, not rows of the table. Question 01 was
        // inserted 30th, yet its recNo is 1.
        EXPECT_EQ(hits[i].recNo, i + 1);
        EXPECT_EQ(hits[i].question, Gbk("题") + number + Gbk("床前明月光"));
        // The list text is the 1-based number, a ")" and the question, e.g. "1)" followed by
        // 题01床前明月光.
        EXPECT_EQ(hits[i].item, std::to_string(i + 1) + ")" + hits[i].question);
        EXPECT_EQ(hits[i].answer, Gbk("答") + number);
    }
    // rfind from position 0 checks only the prefix, because the elapsed time differs from run to
    // run.
    EXPECT_EQ(SearchStatusText(hits.size(), outcome.elapsedMs, ".").rfind("找到24条记录 耗时", 0), 0u);
}

// The keyword matching must work character by character on GBK, not byte by byte.
TEST_F(KeywordSearchTest, FindsWhatTheEngineOwnLikeMisses)
{
    AddQuestion(*bank_, Gbk("我的朋友"), Gbk("甲"));
    AddQuestion(*bank_, Gbk("床前明月光的下一句"), Gbk("疑是地上霜"));
    // 乤 (81 61) and 丄 (81 41) differ only in a trail byte that looks like a letter.
    AddQuestion(*bank_, Gbk("乤字"), Gbk("乙"));
    AddQuestion(*bank_, Gbk("丄字"), Gbk("丙"));

    // 的 occurs in the first two questions only.
    search_->Run(Gbk("的"), 0);
    // In the order of the GBK bytes: 床 (B4 B2) before 我 (CE D2).
    EXPECT_EQ(Questions(), (std::vector<std::string>{Gbk("床前明月光的下一句"), Gbk("我的朋友")}));
    search_->Run(Gbk("明月"), 0);
    EXPECT_EQ(Questions(), std::vector<std::string>{Gbk("床前明月光的下一句")});
    // The answer comes back deciphered, equal to the plain text AddQuestion was given.
    EXPECT_EQ(search_->Hits()[0].answer, Gbk("疑是地上霜"));
    // A like that folded ASCII case byte by byte would also return 丄字, because its trail byte is
    // the upper-case form of 乤's.
    search_->Run(Gbk("乤"), 0);
    EXPECT_EQ(Questions(), std::vector<std::string>{Gbk("乤字")});
}

// No fixture here: the bank is reached only through a TMkSqlite that is opened the way the program
// starts.
TEST(KeywordSearchOnAnyConnection, ABankOpenedByDbNameAndOpenSearchesWithTheGbkLike)
{
    // The engine's own like() reads every GBK byte here as a broken UTF-8
    // character, so that 明日 and 明月 look alike to it.
    TempDir dir;
    const std::string path = dir.File("GameData.mdb");
    // The object from CreateBank only writes the file and is dropped. The TMkSqlite below opens
    // the same file by path.
    AddQuestion(*CreateBank(path), Gbk("床前明月光的下一句"), Gbk("疑是地上霜"));
    // A raw count through the same connection, bypassing KeywordSearch. It shows which like() the
    // connection itself now uses.
    const std::string countLike = "select count(*) from GameQ where Q like '%" + Gbk("明日") + "%'";

    TMkSqlite bank;  // the start-up way: dbName, then Open
    bank.dbName = path;
    bank.Open();
    KeywordSearch search(bank);
    // 明日 is not in the question, so an empty list shows the search tells 日 from 月.
    EXPECT_EQ(search.Run(Gbk("明日"), 0).failure, Failure::None);
    EXPECT_TRUE(search.Hits().empty());
    search.Run(Gbk("明月"), 0);
    EXPECT_EQ(search.Hits().size(), 1u);
    // 0 here means plain SQL on this connection tells 明日 from 明月 as well, not only KeywordSearch.
    EXPECT_EQ(VarToStr(bank.Query(countLike)->FieldValue(0)), "0");

    // A later Open of the same object keeps it.
    bank.Open();
    // A count of 1 would mean the reopened connection had gone back to the engine's like().
    EXPECT_EQ(VarToStr(bank.Query(countLike)->FieldValue(0)), "0");
}

// One row of the mode table: mode goes to Run unchanged, and questions holds the expected hits in
// any order.
struct ModeCase {
    const char* name;
    SearchMode mode;
    std::string keyword;
    std::vector<std::string> questions;
};

TEST_F(KeywordSearchTest, ModesSearchTheirColumnWithThePreparedKeyword)
{
    // The fourth argument fills spell, the column that mode 1 searches.
    AddQuestion(*bank_, Gbk("床前明月光的下一句"), Gbk("疑是地上霜"), "CQMYGDXYJ");
    AddQuestion(*bank_, Gbk("他说\"好\"是谁"), Gbk("我"), "TSHSS");
    AddQuestion(*bank_, Gbk("百分之50%的人"), Gbk("一半"), "BFZ50%DR");
    AddQuestion(*bank_, Gbk("CQ开头的英文"), Gbk("无"), "CQKTDYW");

    // All cases share one bank, and each Run replaces the hits before it. Trace of
    // "WordsInOrderInSpell": " cq  gd " is trimmed to "cq  gd" and upper-cased. Each blank becomes
    // a % to give "CQ%%GD", so '%CQ%%GD%' matches CQMYGDXYJ. "gd cq" gives '%GD%CQ%', which needs
    // GD before CQ and matches nothing.
    const ModeCase cases[] = {
        {"ChineseInQ", 0, Gbk("明月"), {Gbk("床前明月光的下一句")}},
        {"InitialsAreNotInQ", 0, "cqmy", {}},
        {"LowerCaseInitialsInSpell", 1, "cqmy", {Gbk("床前明月光的下一句")}},
        {"WordsInOrderInSpell", 1, " cq  gd ", {Gbk("床前明月光的下一句")}},
        {"WordsOutOfOrderInSpell", 1, "gd cq", {}},
        {"ChineseIsNotInSpell", 1, Gbk("明月"), {}},
        {"FullPinyinModeSearchesQ", 2, Gbk("明月"), {Gbk("床前明月光的下一句")}},
        {"AsciiInQIgnoresCase", 2, "cq", {Gbk("CQ开头的英文")}},
        {"SingleQuoteSearchesADoubleQuote", 0, Gbk("说'好"), {Gbk("他说\"好\"是谁")}},
        {"PercentIsAWildcard", 0, Gbk("床%霜"), {}},
        {"PercentMatchesEveryRow",
         0,
         "%",
         {Gbk("CQ开头的英文"), Gbk("他说\"好\"是谁"), Gbk("床前明月光的下一句"), Gbk("百分之50%的人")}},
        {"UnderscoreIsOneCharacter", 0, Gbk("床_明"), {Gbk("床前明月光的下一句")}},
        {"BlankBetweenWords", 0, Gbk("床前 下一句"), {Gbk("床前明月光的下一句")}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchOutcome outcome = search_->Run(c.keyword, c.mode);
        EXPECT_EQ(outcome.failure, Failure::None) << outcome.errorMessage;
        // std::string compares its chars as unsigned bytes, the same order that "order by Q"
        // gives, so the sorted expectation lines up with the hits.
        std::vector<std::string> sorted = c.questions;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Questions(), sorted);
    }
}

// A first, successful search fills the list, so the miss below has something to empty.
TEST_F(KeywordSearchTest, NothingFoundEmptiesTheListsAndReportsAMiss)
{
    AddQuestion(*bank_, Gbk("床前明月光"), Gbk("甲"));
    search_->Run(Gbk("明月"), 0);
    ASSERT_EQ(search_->Hits().size(), 1u);

    const SearchOutcome outcome = search_->Run(Gbk("大漠孤烟"), 0);
    EXPECT_EQ(outcome.failure, Failure::None);
    EXPECT_TRUE(search_->Hits().empty());
    // After a miss the result set is still there, but it is positioned at its end.
    EXPECT_TRUE(search_->ResultSet()->Eof());
    // Zero hits selects the "not found" wording instead of the count.
    EXPECT_EQ(SearchStatusText(0, outcome.elapsedMs, ".").rfind("未找到相关记录! 耗时", 0), 0u);
}

TEST_F(KeywordSearchTest, FailedQueryKeepsThePreviousResults)
{
    AddQuestion(*bank_, Gbk("床前明月光"), Gbk("甲"));
    AddQuestion(*bank_, Gbk("明月几时有"), Gbk("乙"));
    search_->Run(Gbk("明月"), 0);
    ASSERT_EQ(search_->Hits().size(), 2u);
    // Kept to show that the failing run did not replace the statement.
    const IMkSqlStmtPtr previous = search_->ResultSet();

    // Without the table, the next search fails in the query itself, before any row is read.
    bank_->ExecSQL("drop table GameQ");
    std::vector<std::string> reported;
    // The callback receives each error message. Exactly one call is expected.
    const SearchOutcome outcome =
        search_->Run(Gbk("明月"), 0, [&](const std::string& message) { reported.push_back(message); });

    EXPECT_EQ(outcome.failure, Failure::QueryFailed);
    EXPECT_EQ(outcome.errorMessage, "查询发生错误1:no such table: GameQ");
    EXPECT_EQ(reported, std::vector<std::string>{outcome.errorMessage});
    EXPECT_EQ(Questions(), (std::vector<std::string>{Gbk("床前明月光"), Gbk("明月几时有")}));
    EXPECT_EQ(search_->ResultSet(), previous);
    // The kept hits still give the status text; 0 ms prints as "0秒".
    EXPECT_EQ(SearchStatusText(search_->Hits().size(), 0, "."), "找到2条记录 耗时0秒");
}

// The A column is given as SQL text, so a row can hold a value that cannot be turned into an
// answer.
struct RowFailureCase {
    const char* name;
    std::string aColumnSql;  // the third row's A as SQL
    std::string message;
};

// Row 3 fails while it is being read. Rows 1 and 2 stay listed and counted, and row 4 also matches
// but is never reached.
TEST_F(KeywordSearchTest, FailedRowKeepsAndCountsTheRowsBeforeIt)
{
    const RowFailureCase cases[] = {
        {"MalformedCipher", "'ZZ12'", "查询发生错误'$ZZ' is not a valid integer value"},
        {"NullAnswer", "NULL", "查询发生错误Could not convert variant of type (Null) into type (String)"},
    };
    for (const RowFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, because the fixture's bank is shared across the
        // loop.
        bank_->ExecSQL("delete from GameQ");
        AddQuestion(*bank_, Gbk("明月1"), Gbk("甲"));
        AddQuestion(*bank_, Gbk("明月2"), Gbk("乙"));
        // AddRawRow writes the SQL as it stands, with no enciphering, so NULL and 'ZZ12' reach the
        // column unchanged.
        AddRawRow(*bank_, Gbk("明月3"), c.aColumnSql);
        AddQuestion(*bank_, Gbk("明月4"), Gbk("丁"));

        std::vector<std::string> reported;
        const SearchOutcome outcome =
            search_->Run(Gbk("明月"), 0, [&](const std::string& message) { reported.push_back(message); });
        EXPECT_EQ(outcome.failure, Failure::RowFailed);
        EXPECT_EQ(outcome.errorMessage, c.message);
        EXPECT_EQ(reported, std::vector<std::string>{c.message});
        // Only the two rows read before the failure remain.
        ASSERT_EQ(search_->Hits().size(), 2u);
        EXPECT_EQ(search_->Hits()[1].item, "2)" + Gbk("明月2"));
        EXPECT_EQ(search_->Hits()[1].answer, Gbk("乙"));
        // 16 ms shows as 0.016 s.
        EXPECT_EQ(SearchStatusText(search_->Hits().size(), 16, "."), "找到2条记录 耗时0.016秒");
    }
}

// Checks the plans of modes 0 and 1, the two modes with different columns: Q for mode 0 and spell
// for mode 1.
TEST_F(KeywordSearchTest, BothColumnsAreSearchedAlongTheIndexInTheOrderOfQ)
{
    for (SearchMode mode : {0, 1}) {
        // The plan does not depend on the keyword, so "X" is enough.
        const auto plan = bank_->Query("explain query plan " + BuildSearchSql(mode, "X"));
        std::string details;
        for (; !plan->Eof(); plan->Next())
            details += VarToStr(plan->FieldValue(3)) + "\n";
        // A walk along the GameQ_Q index yields rows already in the order of Q.
        EXPECT_NE(details.find("USING INDEX GameQ_Q"), std::string::npos) << details;
        // A temporary B-tree would mean a separate sort for the ORDER BY.
        EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
    }
}

}  // namespace
}  // namespace ql::test
