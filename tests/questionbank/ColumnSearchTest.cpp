// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/ColumnCache.h"
#include "questionbank/ColumnSearch.h"
#include "questionbank/KeywordSearch.h"

#include "questionbank/BankDatabase.h"
#include "tests/support/RandomPieces.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestBank.h"
#include "tests/support/TempDir.h"
#include "sqlite/MkSqLite3Api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ql::test {
namespace {

using Failure = SearchOutcome::Failure;

// Pieces questions and keywords are made of: characters whose trail byte
// looks like a letter, "_" or "@" (乤 81 61, 丄 81 41, 乣 81 5F, 丂 81 40),
// common characters, ASCII in both cases, blanks and the wildcards.
const std::vector<std::string>& Pieces()
{
    static const std::vector<std::string> pieces = {Gbk("乤"), Gbk("丄"), Gbk("乣"), Gbk("丂"), Gbk("明"), Gbk("月"),
                                                    Gbk("的"), Gbk("下"), Gbk("一"), Gbk("句"), Gbk("床"), Gbk("光"),
                                                    "a",       "A",       "b",       "B",       "x",       "_",
                                                    "%",       " ",       "1",       "@",       "`",       "'"};
    return pieces;
}

std::string RandomText(std::mt19937& rng, int minPieces, int maxPieces)
{
    return RandomPieces(rng, Pieces(), minPieces, maxPieces);
}

// A keyword as a player might type it, with now and then half a character
// (a lead byte alone) at either end.
std::string RandomKeyword(std::mt19937& rng)
{
    std::string keyword = RandomText(rng, 1, 4);
    std::uniform_int_distribution<int> oneIn(0, 9);
    if (oneIn(rng) == 0)
        keyword += Gbk("明").substr(0, 1);
    if (oneIn(rng) == 0)
        keyword = Gbk("月").substr(1) + keyword;
    if (oneIn(rng) == 0)
        keyword = " " + keyword + " ";
    return keyword;
}

// Rows drawn from a small pool of questions, so many are equal and their
// order comes down to spell and rowid; now and then a NULL, an empty text, a
// lower-case spell code or an answer that is no cipher.
void InsertRandomRows(TMkSqlite& bank, std::mt19937& rng, int rows)
{
    std::vector<std::string> pool;
    for (int i = 0; i < 150; ++i)
        pool.push_back(RandomText(rng, 0, 6));
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> oneIn(0, 99);
    for (int i = 0; i < rows; ++i) {
        const int roll = oneIn(rng);
        const std::string q = roll == 0 ? "NULL" : SqlStringLiteral(pool[pick(rng)]);
        const std::string spell = roll == 1 ? "NULL" : SqlStringLiteral(RandomText(rng, 0, 3));
        const std::string a =
            roll == 2 ? "'not a cipher'" : SqlStringLiteral(Encrypt(RandomText(rng, 1, 3), AnswerKey));
        bank.ExecSQL("INSERT INTO GameQ (Q,A,spell) VALUES(" + q + "," + a + "," + spell + ")");
    }
}

void FillRandomBank(TMkSqlite& bank, std::mt19937& rng, int rows)
{
    TMkSqlTransaction transaction(bank);
    InsertRandomRows(bank, rng, rows);
    transaction.Commit();
}

void ExpectSameSearch(KeywordSearch& engine, KeywordSearch& columns, const std::string& keyword, SearchMode mode)
{
    const SearchOutcome expected = engine.Run(keyword, mode);
    const SearchOutcome actual = columns.Run(keyword, mode);
    ASSERT_TRUE(columns.HasColumns());
    const auto describe = [&] { return "keyword '" + keyword + "' mode " + std::to_string(mode); };
    EXPECT_EQ(actual.failure, expected.failure) << describe();
    EXPECT_EQ(actual.errorMessage, expected.errorMessage) << describe();
    ASSERT_EQ(actual.failure == Failure::QueryFailed, false) << describe();
    ASSERT_EQ(columns.Hits().size(), engine.Hits().size()) << describe();
    for (size_t i = 0; i < engine.Hits().size(); ++i) {
        EXPECT_EQ(columns.Hits()[i].item, engine.Hits()[i].item) << describe() << " row " << i;
        EXPECT_EQ(columns.Hits()[i].answer, engine.Hits()[i].answer) << describe() << " row " << i;
    }
}

struct DifferentialCase {
    const char* name;
    const char* schema;  // the table and the index the bank's search walks
    unsigned seed;
};

class ColumnSearchDifferentialTest : public ::testing::TestWithParam<DifferentialCase> { };

TEST_P(ColumnSearchDifferentialTest, ListsTheEngineRowsForThousandsOfKeywords)
{
    TempDir dir;
    auto bank = std::make_unique<TMkSqlite>();
    bank->dbName = dir.File("GameData.mdb");
    bank->Open();
    bank->ExecSQL(GetParam().schema);
    bank = OpenBank(dir.File("GameData.mdb"));
    std::mt19937 rng(GetParam().seed);
    FillRandomBank(*bank, rng, 3000);

    const auto cached = LoadColumns(*bank, dir.File("cache"), 0);
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->columns->RowCount(), 3000u);
    // Searched through the index of each column.
    ASSERT_TRUE(cached->questionIndex.Present());
    ASSERT_TRUE(cached->spellIndex.Present());
    KeywordSearch engine(*bank);
    KeywordSearch columns(*bank);
    columns.UseColumns(cached);
    for (int i = 0; i < 1000; ++i) {
        const std::string keyword = RandomKeyword(rng);
        if (PrepareKeyword(keyword).empty())
            continue;
        for (SearchMode mode : {SearchByChinese, SearchByInitials})
            ExpectSameSearch(engine, columns, keyword, mode);
        if (HasFailure())
            return;
    }
    // Keywords that list everything (up to the limit) and the ones that end
    // on the rows that fail.
    for (const std::string& keyword : std::vector<std::string>{"%", "_", "%_%", "__", " A", Gbk("乤") + "A"})
        for (SearchMode mode : {SearchByChinese, SearchByInitials, SearchByFullSpell})
            ExpectSameSearch(engine, columns, keyword, mode);
}

INSTANTIATE_TEST_SUITE_P(
    Banks, ColumnSearchDifferentialTest,
    ::testing::Values(DifferentialCase{"IndexOnQuestionAndSpell",
                                       "CREATE TABLE GameQ (Q varchar(255), A varchar(255), "
                                       "spell varchar(255)); CREATE INDEX GameQ_Q ON GameQ (Q, spell)",
                                       1},
                      DifferentialCase{"IndexOnQuestionAlone",
                                       "CREATE TABLE GameQ (Q varchar(255), A varchar(255), "
                                       "spell varchar(255)); CREATE INDEX ByQ ON GameQ (Q)",
                                       2},
                      DifferentialCase{"ColumnsWithoutTypes",
                                       "CREATE TABLE GameQ (Q, A, spell);"
                                       "CREATE INDEX GameQ_Q ON GameQ (Q, spell)",
                                       3}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ColumnSearchTest, FindMatchingRowsStopsAtTheLimitAndSkipsNulls)
{
    TempDir dir;
    auto bank = CreateBank(dir.File("GameData.mdb"));
    for (int i = 0; i < 40; ++i)
        AddQuestion(*bank, Gbk("题") + std::to_string(100 + i) + "abc", Gbk("答"), "TABC");
    AddRawRow(*bank, Gbk("题ABC"), "'00'", "");
    bank->ExecSQL("INSERT INTO GameQ (Q,A,spell) VALUES(NULL, '00', NULL)");
    const auto order = SearchOrderOf(*bank);
    ASSERT_EQ(order, "Q, spell, rowid");
    const auto columns = ReadQuestionColumns(*bank, *order);
    ASSERT_EQ(columns->RowCount(), 42u);
    EXPECT_TRUE(columns->Questions().IsNull(0));  // NULL sorts first
    EXPECT_EQ(columns->Question(0), "");
    EXPECT_EQ(FindMatchingRows(columns->Questions(), "%ABC%", 24).size(), 24u);
    EXPECT_EQ(FindMatchingRows(columns->Questions(), "%ABC%", 100).size(), 41u);
    EXPECT_EQ(FindMatchingRows(columns->Questions(), "%", 100).size(), 41u);
    EXPECT_EQ(FindMatchingRows(columns->Spells(), "%", 100).size(), 41u);
    const std::string ti = Gbk("题");
    EXPECT_EQ(FindMatchingRows(columns->Questions(), std::string("%").append(ti).append("13_A%"), 100).size(), 10u);
    EXPECT_EQ(FindMatchingRows(columns->Questions(), std::string("%").append(ti).append("13_Z%"), 100).size(), 0u);
    EXPECT_EQ(FindMatchingRows(columns->Questions(), Gbk("题") + "13_A", 100).size(), 0u);
}

TEST(ColumnSearchTest, BanksWithoutAKnownSearchOrderGetNoColumns)
{
    TempDir dir;
    TMkSqlite bank;
    bank.dbName = dir.File("GameData.mdb");
    bank.Open();
    bank.ExecSQL("CREATE TABLE GameQ (Q varchar(255), A varchar(255), spell varchar(255))");
    EXPECT_EQ(SearchOrderOf(bank), std::nullopt);  // the search sorts: ties are the engine's
    EXPECT_EQ(LoadColumns(bank, dir.File("cache"), 0), nullptr);
    const std::vector<std::string> unknownOrders = {
        "CREATE INDEX N ON GameQ (Q COLLATE NOCASE, spell)",
        "CREATE INDEX D ON GameQ (Q DESC, spell)",
        "CREATE INDEX S ON GameQ (Q, A)",
        // Two indexes led by Q: the engine walks one for each column searched.
        "CREATE INDEX ByQ ON GameQ (Q); CREATE INDEX ByQS ON GameQ (Q, spell)",
    };
    for (const std::string& indexes : unknownOrders) {
        bank.ExecSQL(indexes);
        EXPECT_EQ(SearchOrderOf(bank), std::nullopt) << indexes;
        bank.ExecSQL("DROP INDEX IF EXISTS N; DROP INDEX IF EXISTS D; DROP INDEX IF EXISTS S;"
                     "DROP INDEX IF EXISTS ByQ; DROP INDEX IF EXISTS ByQS");
    }
    bank.ExecSQL("PRAGMA journal_mode=WAL");
    bank.ExecSQL("CREATE INDEX G ON GameQ (Q, spell)");
    EXPECT_EQ(SearchOrderOf(bank), "Q, spell, rowid");
    EXPECT_EQ(LoadColumns(bank, dir.File("cache"), 0), nullptr);  // a log's commits leave no stamp
}

class ColumnCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bank_ = CreateBank(path_);
        AddQuestion(*bank_, Gbk("床前明月光"), Gbk("疑是地上霜"), "CQMYG");
        AddQuestion(*bank_, Gbk("明月几时有"), Gbk("把酒问青天"), "MYJSY");
    }

    // The sqlite3 shell, another program writing the bank.
    void Shell(const std::string& sql)
    {
        const ProcessResult r = RunProcess("/usr/bin/sqlite3", {path_, sql});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    std::vector<std::string> Found(KeywordSearch& search, const std::string& keyword)
    {
        search.Run(keyword, SearchByChinese);
        std::vector<std::string> out;
        for (const SearchHit& hit : search.Hits())
            out.push_back(hit.question);
        return out;
    }

    TempDir dir_;
    std::string path_ = dir_.File("GameData.mdb");
    std::string cacheDir_ = dir_.File("cache/qlquery/");
    std::unique_ptr<TMkSqlite> bank_;
};

TEST_F(ColumnCacheTest, RowsWrittenByAnotherProgramAreFoundOrGoneAtOnce)
{
    int stale = 0;
    KeywordSearch search(*bank_);
    const auto reload = [&] { search.UseColumns(LoadColumns(*bank_, cacheDir_, 0), [&] { ++stale; }); };
    reload();
    ASSERT_TRUE(search.HasColumns());
    EXPECT_EQ(Found(search, Gbk("明月")), (std::vector<std::string>{Gbk("床前明月光"), Gbk("明月几时有")}));
    EXPECT_EQ(stale, 0);

    // 举头望明月 in GBK, written as bytes so that the shell passes them on.
    Shell("INSERT INTO GameQ (Q,A,spell) VALUES(CAST(x'BED9CDB7CDFBC3F7D4C2' AS TEXT),'00','JTWMY')");
    EXPECT_EQ(Found(search, Gbk("明月")),
              (std::vector<std::string>{Gbk("床前明月光"), Gbk("举头望明月"), Gbk("明月几时有")}));
    EXPECT_EQ(stale, 1);
    EXPECT_FALSE(search.HasColumns());

    reload();
    ASSERT_TRUE(search.HasColumns());
    EXPECT_EQ(Found(search, Gbk("望明")), std::vector<std::string>{Gbk("举头望明月")});
    Shell("DELETE FROM GameQ WHERE spell='JTWMY'");
    EXPECT_EQ(Found(search, Gbk("望明")), std::vector<std::string>{});
    EXPECT_EQ(stale, 2);

    // An update that keeps the file's size is seen too.
    reload();
    EXPECT_EQ(Found(search, Gbk("几时")), std::vector<std::string>{Gbk("明月几时有")});
    Shell("UPDATE GameQ SET Q=CAST(x'C3F7D4C2B6E0CAB1D3D0' AS TEXT) WHERE spell='MYJSY'");  // 明月多时有
    EXPECT_EQ(Found(search, Gbk("几时")), std::vector<std::string>{});
    EXPECT_EQ(stale, 3);
}

TEST_F(ColumnCacheTest, TheCacheFileIsReusedWhileTheBankIsUnchangedAndRemadeAfter)
{
    const auto first = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(first);
    const std::string file = ColumnCachePath(path_, cacheDir_);
    struct stat st { };
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(cacheDir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Unchanged: the file is mapped as it is (a copy made under its name
    // would have another inode).
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    const auto second = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stamp, first->stamp);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);

    AddQuestion(*bank_, Gbk("新题"), Gbk("新答"));
    const auto third = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(third);
    EXPECT_NE(third->stamp, first->stamp);
    EXPECT_EQ(third->RowCount(), 3u);

    // A bank below the size limit gets none.
    EXPECT_EQ(LoadColumns(*bank_, dir_.File("other"), MinCachedBankBytes), nullptr);
}

TEST_F(ColumnCacheTest, ABrokenOrForeignCacheFileIsNotMapped)
{
    ASSERT_TRUE(LoadColumns(*bank_, cacheDir_, 0));
    const std::string file = ColumnCachePath(path_, cacheDir_);
    ASSERT_TRUE(MapColumnCache(file, path_));
    EXPECT_EQ(MapColumnCache(file, dir_.File("Other.mdb")), nullptr);

    const std::string whole = ReadFile(file);
    const auto rewrite = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    rewrite(whole.substr(0, whole.size() - 1));
    EXPECT_EQ(MapColumnCache(file, path_), nullptr);
    rewrite(std::string(whole.size(), '\0'));
    EXPECT_EQ(MapColumnCache(file, path_), nullptr);
    rewrite(whole);
    ASSERT_TRUE(MapColumnCache(file, path_));

    // A broken file is made again from the bank.
    rewrite("junk");
    const auto again = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->columns->RowCount(), 2u);
    EXPECT_TRUE(MapColumnCache(file, path_));
}

// The bank as a search through columns finds it, against the engine, for
// keywords drawn at random.
void ExpectSameOnKeywords(TMkSqlite& bank, KeywordSearch& columns, std::mt19937& rng, int keywords)
{
    KeywordSearch engine(bank);
    for (int i = 0; i < keywords && !::testing::Test::HasFailure(); ++i) {
        const std::string keyword = RandomKeyword(rng);
        if (PrepareKeyword(keyword).empty())
            continue;
        for (SearchMode mode : {SearchByChinese, SearchByInitials})
            ExpectSameSearch(engine, columns, keyword, mode);
    }
}

// Rows added, changed and deleted after the cache was made: by an import of
// this tool (which leaves a delta), by another program (the sqlite3 shell).
class ColumnDeltaTest : public ColumnCacheTest {
protected:
    void SetUp() override
    {
        ColumnCacheTest::SetUp();
        FillRandomBank(*bank_, rng_, 2000);
    }

    ino_t CacheInode() const
    {
        struct stat st { };
        return stat(ColumnCachePath(path_, cacheDir_).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    bool DeltaFileExists() const
    {
        struct stat st { };
        return stat((ColumnCachePath(path_, cacheDir_) + ".delta").c_str(), &st) == 0;
    }

    // An import: rows inserted in one transaction, the delta written after
    // its commit.
    void Import(int rows, const std::function<void()>& afterCommit = {})
    {
        TMkSqlTransaction transaction(*bank_);
        ColumnAppend append(*bank_, cacheDir_);
        InsertRandomRows(*bank_, rng_, rows);
        transaction.Commit();
        if (afterCommit)
            afterCommit();
        append.Finish(*bank_);
    }

    // An import as the tool's save runs it: each row inserted as texts and
    // told to the append with its rowid, all but the last `untold` rows. The
    // first question is "1" (a number where the column's affinity makes one).
    void ImportTelling(int rows, int untold = 0)
    {
        TMkSqlTransaction transaction(*bank_);
        ColumnAppend append(*bank_, cacheDir_);
        for (int i = 0; i < rows; ++i) {
            const std::string q = i == 0 ? "1" : RandomText(rng_, 0, 6), spell = RandomText(rng_, 0, 3);
            bank_->ExecSQL("INSERT INTO GameQ (Q,A,spell) VALUES(" + SqlStringLiteral(q) + "," +
                           SqlStringLiteral(Encrypt(RandomText(rng_, 1, 3), AnswerKey)) + "," +
                           SqlStringLiteral(spell) + ")");
            if (i < rows - untold)
                append.Inserted(q, spell, sqlite3api::sqlite3_last_insert_rowid(bank_->Handle()));
        }
        transaction.Commit();
        append.Finish(*bank_);
    }

    size_t BankRows() { return std::stoul(VarToStr(bank_->Query("select count(*) from GameQ")->FieldValue(0))); }

    std::mt19937 rng_{5};
};

// The rows an import tells make the delta, the same as the rows read back
// from the bank would; a list that lacks a row is not trusted (the rows are
// read back). The search of the same process is handed the delta in memory,
// and it equals the file's.
TEST_F(ColumnDeltaTest, TheRowsAnImportTellsMakeTheDelta)
{
    const auto first = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(first);
    KeywordSearch columns(*bank_);
    columns.UseColumns(first, {}, cacheDir_);
    for (const int untold : {0, 1}) {
        SCOPED_TRACE(untold);
        ImportTelling(200, untold);
        EXPECT_TRUE(DeltaFileExists());
        ExpectSameOnKeywords(*bank_, columns, rng_, 200);
        ASSERT_TRUE(columns.HasColumns());
        EXPECT_EQ(columns.Columns()->RowCount(), BankRows());
        const auto mapped = MapMatchingColumns(*bank_, cacheDir_);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->DeltaRows(), columns.Columns()->DeltaRows());
        EXPECT_EQ(mapped->digest, columns.Columns()->digest);
        EXPECT_EQ(mapped->maxRowId, columns.Columns()->maxRowId);
    }
}

// Banks whose inserts do more than store the rows told: a trigger that
// changes another row, a REPLACE conflict clause that deletes the rows an
// insert meets, a column whose affinity stores a number for a text. The
// import leaves no delta that would hide it; the next load lists the
// engine's rows.
TEST_F(ColumnDeltaTest, AnImportIntoABankWhoseInsertsDoMoreListsTheEngineRows)
{
    const auto copyInto = [](const std::string& create) {
        return std::vector<std::string>{"ALTER TABLE GameQ RENAME TO Old", create,
                                        "INSERT OR IGNORE INTO GameQ SELECT * FROM Old", "DROP TABLE Old",
                                        "CREATE INDEX GameQ_Q ON GameQ (Q, spell)"};
    };
    struct Case {
        const char* name;
        std::vector<std::string> sql;
    };
    const std::vector<Case> cases = {
        {"trigger",
         {"CREATE TRIGGER Changes AFTER INSERT ON GameQ BEGIN UPDATE GameQ SET Q = 'zzz' WHERE rowid = 3; END"}},
        {"replace", copyInto("CREATE TABLE GameQ (Q varchar(255), A varchar(255), spell varchar(255), "
                             "UNIQUE (spell) ON CONFLICT REPLACE)")},
        {"number", copyInto("CREATE TABLE GameQ (Q integer, A varchar(255), spell varchar(255))")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank_.reset();
        path_ = dir_.File(std::string(c.name) + ".mdb");
        bank_ = CreateBank(path_);
        FillRandomBank(*bank_, rng_, 1000);
        for (const std::string& sql : c.sql)
            bank_->ExecSQL(sql);
        ASSERT_TRUE(LoadColumns(*bank_, cacheDir_, 0));
        ImportTelling(100);
        EXPECT_FALSE(DeltaFileExists());
        const auto after = LoadColumns(*bank_, cacheDir_, 0);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->RowCount(), BankRows());
        KeywordSearch columns(*bank_);
        columns.UseColumns(after, {}, cacheDir_);
        EXPECT_EQ(Found(columns, "zzz"), Found(*std::make_unique<KeywordSearch>(*bank_), "zzz"));
        ExpectSameOnKeywords(*bank_, columns, rng_, 150);
    }
}

TEST_F(ColumnDeltaTest, RowsAddedAreSearchedFromADeltaAndChangedRowsRebuildTheCache)
{
    const auto first = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(first);
    ino_t inode = CacheInode();
    int changes = 0;
    KeywordSearch columns(*bank_);
    columns.UseColumns(
        first, [&] { ++changes; }, cacheDir_);

    // The import's rows: the search finds the delta at once, the cache file
    // stays as it was.
    Import(300);
    EXPECT_TRUE(DeltaFileExists());
    ExpectSameOnKeywords(*bank_, columns, rng_, 300);
    ASSERT_TRUE(columns.HasColumns());
    EXPECT_EQ(columns.Columns()->DeltaRows(), 300u);
    EXPECT_EQ(changes, 1);  // told once, so that the delta can be merged
    EXPECT_EQ(CacheInode(), inode);

    // Another program's inserts: until the columns are brought up to date
    // the engine answers; then the rows join the delta without a rebuild.
    Shell("INSERT INTO GameQ (Q,A,spell) SELECT Q || 'x', A, spell FROM GameQ WHERE rowid % 7 = 0");
    columns.Run("x", SearchByChinese);
    EXPECT_FALSE(columns.HasColumns());
    EXPECT_EQ(changes, 2);
    const auto second = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(second);
    EXPECT_GT(second->DeltaRows(), 300u);
    EXPECT_EQ(second->RowCount(),
              static_cast<size_t>(std::stoul(VarToStr(bank_->Query("select count(*) from GameQ")->FieldValue(0)))));
    EXPECT_EQ(CacheInode(), inode);
    columns.UseColumns(
        second, [&] { ++changes; }, cacheDir_);
    ExpectSameOnKeywords(*bank_, columns, rng_, 300);

    // A changed or deleted row: the columns are read again.
    for (const char* sql : {"UPDATE GameQ SET Q = 'changed' WHERE rowid = 5", "DELETE FROM GameQ WHERE rowid = 9",
                            "DELETE FROM GameQ WHERE rowid = (SELECT max(rowid) FROM GameQ)"}) {
        Shell(sql);
        std::shared_ptr<const CachedColumns> old;
        LoadOptions options;
        options.minBankBytes = 0;
        options.onRebuild = [&](std::shared_ptr<const CachedColumns> columnsBefore) { old = std::move(columnsBefore); };
        const auto again = LoadColumns(*bank_, cacheDir_, options);
        ASSERT_TRUE(again) << sql;
        ASSERT_TRUE(old) << sql;
        EXPECT_NE(old->stamp, again->stamp) << sql;
        EXPECT_EQ(again->DeltaRows(), 0u) << sql;
        EXPECT_FALSE(DeltaFileExists()) << sql;
        EXPECT_NE(CacheInode(), inode) << sql;
        inode = CacheInode();
        // The old columns, marked outdated while the new ones are made, are
        // searched as they are, not the engine.
        EXPECT_EQ(old->standing, CachedColumns::Standing::Outdated);
        KeywordSearch meanwhile(*bank_);
        meanwhile.UseColumns(old, {}, cacheDir_);
        meanwhile.Run("a", SearchByInitials);
        EXPECT_TRUE(meanwhile.HasColumns());
        columns.UseColumns(again, {}, cacheDir_);
        ExpectSameOnKeywords(*bank_, columns, rng_, 150);
    }

    // A large delta is merged into the cache file.
    Import(200);
    LoadOptions merge;
    merge.minBankBytes = 0;
    merge.mergeAtRows = 100;
    const auto merged = LoadColumns(*bank_, cacheDir_, merge);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->DeltaRows(), 0u);
    EXPECT_FALSE(DeltaFileExists());
    columns.UseColumns(merged, {}, cacheDir_);
    ExpectSameOnKeywords(*bank_, columns, rng_, 200);
}

TEST_F(ColumnDeltaTest, AnImportFollowedByAnotherWriterLeavesNoDelta)
{
    ASSERT_TRUE(LoadColumns(*bank_, cacheDir_, 0));
    const ino_t inode = CacheInode();
    Import(50, [&] { Shell("UPDATE GameQ SET Q = 'changed' WHERE rowid = 3"); });
    EXPECT_FALSE(DeltaFileExists());
    EXPECT_EQ(MapMatchingColumns(*bank_, cacheDir_), nullptr);
    // The next load sees the change like any other program's.
    const auto again = LoadColumns(*bank_, cacheDir_, 0);
    ASSERT_TRUE(again);
    EXPECT_NE(CacheInode(), inode);
    KeywordSearch columns(*bank_);
    columns.UseColumns(again, {}, cacheDir_);
    ExpectSameOnKeywords(*bank_, columns, rng_, 100);
}

// A cache file damaged after it was made (its header intact, so it is
// mapped): searches through it list at most 24 rows and never read outside
// the file, whatever its offsets and index hold.
TEST_F(ColumnDeltaTest, ADamagedCacheFileNeverMakesAReadGoOutOfBounds)
{
    ASSERT_TRUE(LoadColumns(*bank_, cacheDir_, 0));
    const std::string file = ColumnCachePath(path_, cacheDir_);
    const std::string whole = ReadFile(file);
    std::uniform_int_distribution<size_t> early(400, 400 + 2000 * 16), anywhere(400, whole.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 12; ++round) {
        std::string damaged = whole;
        for (int n = 0; n < 300; ++n)
            damaged[n % 2 ? early(rng_) : anywhere(rng_)] = static_cast<char>(byte(rng_));
        if (round == 0)  // every offset past the end of its column
            std::fill(damaged.begin() + 512, damaged.begin() + 512 + 8000, static_cast<char>(0xFF));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        const auto mapped = MapColumnCache(file, path_);
        ASSERT_TRUE(mapped);
        KeywordSearch search(*bank_);
        search.UseColumns(mapped, {}, cacheDir_);
        for (int i = 0; i < 60; ++i) {
            const std::string keyword = RandomKeyword(rng_);
            if (PrepareKeyword(keyword).empty())
                continue;
            for (SearchMode mode : {SearchByChinese, SearchByInitials}) {
                search.Run(keyword, mode);
                EXPECT_LE(search.Hits().size(), 24u);
            }
        }
        EXPECT_TRUE(search.HasColumns());
    }
}

}  // namespace
}  // namespace ql::test
