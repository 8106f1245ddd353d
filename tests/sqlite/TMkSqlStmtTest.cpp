// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkCodec.h"
#include "tests/sqlite/SqliteTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace ql::test {
namespace {

using ::testing::ElementsAre;

// Each test gets its own TMkSqlite opened with no name, so it works on a private memory database
// seeded with ids 1 to 3.
class TMkSqlStmtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Open();
        db.ExecSQL("create table t(id integer primary key, name varchar(20))");
        db.ExecSQL("insert into t values(1,'one'); insert into t values(2,'two');"
                   "insert into t values(3,'three')");
    }
    // Cursor mode and keep-open-at-Eof are set before Open because SetIsCursor is refused while
    // the statement is active.
    IMkSqlStmtPtr Cursor(const std::string& sql, bool keepOpenAtEof = false)
    {
        IMkSqlStmtPtr s = db.CreateStmt();
        s->SetIsCursor(true);
        s->SetKeepOpenAtEof(keepOpenAtEof);
        s->Open(sql);
        return s;
    }
    TMkSqlite db;
};

TEST_F(TMkSqlStmtTest, ANewStatementIsInactiveAndNotAtEof)
{
    IMkSqlStmtPtr s = db.CreateStmt();
    EXPECT_FALSE(s->Active());
    EXPECT_FALSE(s->Eof());
    EXPECT_FALSE(s->IsCursor());
    EXPECT_FALSE(s->KeepOpenAtEof());
    EXPECT_EQ(s->Database(), &db);
    EXPECT_EQ(s->StmtObject(), s.get());
    EXPECT_EQ(s->FieldCount(), 0);
    // On a statement with no columns, FieldDef(0) gives nullptr instead of raising, unlike the
    // out-of-range case on an active statement.
    EXPECT_EQ(s->FieldDef(0), nullptr);
    // Both -1 values mean no position and no count: nothing has been opened yet.
    EXPECT_EQ(s->RecNo(), -1);
    EXPECT_EQ(s->RecordCount(), -1);
    EXPECT_TRUE(VarIsEmpty(s->FieldValue(0)));
}

TEST_F(TMkSqlStmtTest, BufferedOpenReadsAllRowsAndReleasesTheEngineStatement)
{
    IMkSqlStmtPtr s = db.Query("select id, name from t order by id");
    EXPECT_TRUE(s->Active());
    // Query reads every row into the buffer during Open, so the engine statement is already
    // released and Handle is null.
    EXPECT_EQ(s->Handle(), nullptr);
    EXPECT_EQ(s->RecordCount(), 3);
    std::vector<std::string> seen;
    for (; !s->Eof(); s->Next())
        seen.push_back(std::to_string(s->RecNo()) + ":" + VarToStr(s->FieldValue(1)));
    EXPECT_THAT(seen, ElementsAre("1:one", "2:two", "3:three"));
    EXPECT_TRUE(VarIsEmpty(s->FieldValue(0)));  // at Eof
    // 5 is the engine's SQLITE_NULL storage class, which is what ColumnType reports at Eof.
    EXPECT_EQ(s->ColumnType(0), 5);
    s->Next();  // nothing at Eof
    EXPECT_TRUE(s->Eof());
    // The loop leaves RecNo at 4, one past the last row, and the extra Next keeps it there instead
    // of moving further.
    EXPECT_EQ(s->RecNo(), 4);

    // SetRecNo jumps straight to a buffered row; only 1 to RecordCount lands on a row.
    s->SetRecNo(2);
    EXPECT_FALSE(s->Eof());
    EXPECT_EQ(s->RecNo(), 2);
    EXPECT_EQ(std::get<int32_t>(s->FieldValue(0)), 2);
    // Zero, one past the end and negative numbers all put the statement at Eof instead of raising.
    for (const int outside : {0, 4, -1}) {
        s->SetRecNo(outside);
        EXPECT_TRUE(s->Eof()) << outside;
    }
    s->First();
    EXPECT_FALSE(s->Eof());
    EXPECT_EQ(VarToStr(s->FieldValue(1)), "one");
    // The reference reads the same buffered value without copying it.
    EXPECT_EQ(&s->FieldValueRef(1), &s->FieldValueRef(1));
    EXPECT_EQ(VarToStr(s->FieldValueRef(1)), "one");
    // It is the buffered value of the current row itself, not a copy.
    const SqlVariant* const firstRow = &s->FieldValueRef(1);
    s->Next();
    // Each buffered row keeps its own values, so row 2 has a different address, and going back to
    // row 1 returns the very same object.
    EXPECT_NE(&s->FieldValueRef(1), firstRow);
    EXPECT_EQ(VarToStr(s->FieldValueRef(1)), "two");
    s->First();
    EXPECT_EQ(&s->FieldValueRef(1), firstRow);
    s->SetRecNo(4);
    // Past the last row, the reference points at an empty value instead of raising.
    EXPECT_TRUE(VarIsEmpty(s->FieldValueRef(1)));
}

TEST_F(TMkSqlStmtTest, ASelectThatFindsNothingHasNoRowsWhateverEmptyResultSetsIs)
{
    // The engine setting only decides whether empty result sets are reported; the statement shows
    // no rows either way, yet its columns and their names are known from the prepared statement.
    for (const bool emptyResultSets : {true, false}) {
        db.SetEmptyResultSets(emptyResultSets);
        IMkSqlStmtPtr s = db.Query("select id, name from t where id > 99");
        EXPECT_TRUE(s->Active());
        EXPECT_TRUE(s->Eof());
        EXPECT_EQ(s->RecNo(), -1);
        EXPECT_EQ(s->RecordCount(), -1);
        EXPECT_EQ(s->FieldCount(), 2);
        EXPECT_EQ(s->FieldDef(1)->Name, "name");
        // With no rows there is no row 1, so SetRecNo(1) stays at Eof.
        s->SetRecNo(1);
        EXPECT_TRUE(s->Eof());
    }
}

TEST_F(TMkSqlStmtTest, AnInsertThroughQueryRunsOnceAndHasNoColumns)
{
    // A statement without result columns still leaves the object active at Eof with no fields; the
    // later Rows check shows the insert was stored.
    IMkSqlStmtPtr s = db.Query("insert into t values(4,'four')");
    EXPECT_TRUE(s->Active());
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->FieldCount(), 0);
    EXPECT_EQ(s->FieldDef(0), nullptr);
    EXPECT_EQ(s->RecNo(), -1);
    EXPECT_EQ(s->RecordCount(), -1);
    EXPECT_THAT(Rows(db, "select name from t where id = 4"), ElementsAre("four"));
}

// One multi-statement text and what it is expected to leave behind.
struct TextCase {
    const char* what;
    const char* sql;
    // False when nothing is left to serve, which here means the text ends without a statement that
    // produces a result.
    bool active;
    std::vector<std::string> rows;   // what the statement serves
    std::vector<std::string> table;  // names in t afterwards, beyond the first three
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class SqlTextTest : public TMkSqlStmtTest, public ::testing::WithParamInterface<TextCase> { };

// Every statement in the text runs, but only the last one prepared is served: its rows are read,
// and the table check shows the side effects of the earlier ones.
TEST_P(SqlTextTest, EveryStatementRunsAndTheLastOneIsServed)
{
    IMkSqlStmtPtr s = db.Query(GetParam().sql);
    EXPECT_EQ(s->Active(), GetParam().active);
    std::vector<std::string> rows;
    for (; !s->Eof(); s->Next())
        rows.push_back(VarToStr(s->FieldValue(0)));
    EXPECT_EQ(rows, GetParam().rows);
    EXPECT_EQ(Rows(db, "select name from t where id > 3 order by id"), GetParam().table);
}

// A trailing comment after the final semicolon counts as one more empty statement, so the select
// before it runs but is not served and the object is inactive, while trailing blanks are skipped.
// The zero byte ends the C string, so "select 'y'" is never seen.
INSTANTIATE_TEST_SUITE_P(
    Texts, SqlTextTest,
    ::testing::Values(
        TextCase{"TwoSelectsServeTheSecond", "select 'first'; select name from t where id = 2", true, {"two"}, {}},
        TextCase{"TwoInsertsRunBoth", "insert into t values(4,'a'); insert into t values(5,'b')", true, {}, {"a", "b"}},
        TextCase{"InsertThenSelect", "insert into t values(4,'a');\n select count(*) from t", true, {"4"}, {"a"}},
        TextCase{"TrailingBlanksAreSkipped", "select name from t where id = 1; \t\r\n  ", true, {"one"}, {}},
        TextCase{"TrailingCommentAfterTheLastStatement", "select name from t where id = 1; -- done", false, {}, {}},
        TextCase{"CommentInsideTheStatement", "select name from t where id = 1 -- done", true, {"one"}, {}},
        TextCase{"OnlyAComment", "/* nothing */", false, {}, {}}, TextCase{"Empty", "", false, {}, {}},
        TextCase{"StopsAtAZeroByte", "select 'x'\0select 'y'", true, {"x"}, {}}),
    [](const auto& tc) { return std::string(tc.param.what); });

// A stored NULL, an empty string and being past the last row give three different values, yet
// FieldIsNull reports true both for the NULL and at Eof.
TEST_F(TMkSqlStmtTest, NullEmptyTextAndEofAreDifferentValues)
{
    db.ExecSQL("create table n(v varchar(10)); insert into n values(NULL); insert into n values('')");
    IMkSqlStmtPtr s = db.Query("select v from n order by rowid");
    EXPECT_TRUE(VarIsNull(s->FieldValue(0)));
    EXPECT_TRUE(s->FieldIsNull(0));
    // 5 and 3 are the engine's SQLITE_NULL and SQLITE_TEXT storage classes for the first two rows.
    EXPECT_EQ(s->ColumnType(0), 5);
    s->Next();
    EXPECT_EQ(s->FieldValue(0), SqlVariant(std::string()));
    EXPECT_FALSE(s->FieldIsNull(0));
    EXPECT_EQ(s->ColumnType(0), 3);
    s->Next();
    EXPECT_TRUE(VarIsEmpty(s->FieldValue(0)));
    EXPECT_TRUE(s->FieldIsNull(0));
}

// Column typing from the declared type, and how values of each type are read.
struct TypingCase {
    const char* declared;
    const char* stored;  // SQL literal
    // The field type the layer derives from the declared column type.
    TmkSqlFieldType type;
    // Length taken from a char(n) declaration; 0 when there is none or it cannot be read.
    int size;
    // The value FieldValue must return after converting by that field type.
    SqlVariant value;
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.declared << " holding " << c.stored; }

class ColumnTypingTest : public TMkSqlStmtTest, public ::testing::WithParamInterface<TypingCase> { };

// The column is declared exactly as in the case, so the test covers both the type mapping and the
// lower-cased DeclaredType the layer keeps.
TEST_P(ColumnTypingTest, TheDeclaredTypeDecidesHowTheValueIsRead)
{
    const TypingCase& c = GetParam();
    db.ExecSQL(std::string("create table c(v ") + c.declared + ")");
    db.ExecSQL(std::string("insert into c values(") + c.stored + ")");
    IMkSqlStmtPtr s = db.Query("select v from c");
    const TmkSqlFieldDef* def = s->FieldDef(0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Name, "v");
    EXPECT_EQ(def->Stmt, s->StmtObject());
    EXPECT_EQ(def->FieldType, c.type);
    EXPECT_EQ(def->Size, c.size);
    // Lower-cased by unsigned char so that non-ASCII bytes never reach tolower as negative values.
    std::string lower = c.declared;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(def->DeclaredType, lower);
    EXPECT_EQ(s->FieldValue(0), c.value);
}

// Builds the expected SqlDateTime from its parts; omitted time parts default to midnight.
SqlDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime({y, mo, d, h, mi, s, ms}).value();
}

using FT = TmkSqlFieldType;
// Integer columns keep the leading digits ('12abc' gives 12, 'abc' gives 0) and truncate 1.9 to 1.
// bigint, smallint and real are read as text. Only char types carry a size, and "char(1.5)" gives
// 0. Date text in "yyyy/mm/dd" form becomes a SqlDateTime, while other text ("tomorrow",
// "2008-03-05") stays a string. A number stored under a date type is taken as the date-time value
// itself, and NULL becomes SqlNull for every type.
INSTANTIATE_TEST_SUITE_P(
    Types, ColumnTypingTest,
    ::testing::Values(TypingCase{"Integer", "7", FT::Integer, 0, int32_t{7}},
                      TypingCase{"INTEGER", "'12abc'", FT::Integer, 0, int32_t{12}},  // read as an integer all the same
                      TypingCase{"integer", "'abc'", FT::Integer, 0, int32_t{0}},
                      TypingCase{"integer", "1.9", FT::Integer, 0, int32_t{1}},
                      TypingCase{"double", "2.5", FT::Float, 0, 2.5},
                      TypingCase{"double precision", "3", FT::Float, 0, 3.0},
                      TypingCase{"varchar(255)", "'abc'", FT::String, 255, std::string("abc")},
                      TypingCase{"CHAR(10)", "42", FT::String, 10, std::string("42")},
                      TypingCase{"char( 8 )", "'x'", FT::String, 8, std::string("x")},
                      TypingCase{"char(1.5)", "'x'", FT::String, 0, std::string("x")},
                      TypingCase{"nchar(+6)", "'x'", FT::String, 6, std::string("x")},
                      TypingCase{"char", "'x'", FT::String, 0, std::string("x")},
                      TypingCase{"text", "'t'", FT::String, 0, std::string("t")},
                      TypingCase{"bigint", "5000000000", FT::String, 0, std::string("5000000000")},
                      TypingCase{"smallint", "5", FT::String, 0, std::string("5")},
                      TypingCase{"real", "1.5", FT::String, 0, std::string("1.5")},
                      // Only a "char" type has a size: the other strings have 0.
                      TypingCase{"numeric(10)", "12", FT::String, 0, std::string("12")},
                      TypingCase{"float(8)", "1.5", FT::String, 0, std::string("1.5")},
                      TypingCase{"clob", "'long'", FT::Memo, 0, std::string("long")},
                      TypingCase{"blob", "x'00ff41'", FT::Blob, 0, std::vector<uint8_t>{0x00, 0xff, 0x41}},
                      TypingCase{"blob", "x''", FT::Blob, 0, std::vector<uint8_t>{}},
                      TypingCase{"blob", "'AB'", FT::Blob, 0, std::vector<uint8_t>{'A', 'B'}},
                      TypingCase{"date", "'2008/03/05 14:07:09.120'", FT::DateTime, 0, At(2008, 3, 5, 14, 7, 9, 120)},
                      TypingCase{"datetime", "'2008/03/05'", FT::DateTime, 0, At(2008, 3, 5)},
                      TypingCase{"date", "'tomorrow'", FT::DateTime, 0, std::string("tomorrow")},
                      TypingCase{"date", "'2008-03-05'", FT::DateTime, 0, std::string("2008-03-05")},
                      TypingCase{"date", "39512.5", FT::DateTime, 0, SqlDateTime{39512.5}},
                      TypingCase{"date", "39512", FT::DateTime, 0, SqlDateTime{39512}},
                      TypingCase{"integer", "NULL", FT::Integer, 0, SqlNull{}},
                      TypingCase{"date", "NULL", FT::DateTime, 0, SqlNull{}}),
    [](const auto& tc) { return "Case" + std::to_string(tc.index); });

TEST_F(TMkSqlStmtTest, CountIsTextBecauseTheEngineGivesItNoDeclaredType)
{
    IMkSqlStmtPtr s = db.Query("select count(*) from t");
    // An expression column has no declared type, so the layer falls back to String even though the
    // engine stores an integer.
    EXPECT_EQ(s->FieldDef(0)->FieldType, TmkSqlFieldType::String);
    EXPECT_EQ(s->FieldDef(0)->DeclaredType, "");
    EXPECT_EQ(s->FieldValue(0), SqlVariant(std::string("3")));
    EXPECT_EQ(s->ColumnType(0), 1);  // the engine's storage class is still integer
}

TEST_F(TMkSqlStmtTest, WithoutDataTypesEveryColumnIsText)
{
    // With UseDataTypes off, the declared types are ignored: the blob x'4142' comes back as the
    // text "AB", and the date number comes back as its digits.
    db.UseDataTypes = false;
    db.ExecSQL("create table c(i integer, d double, b blob, w date)");
    db.ExecSQL("insert into c values(42, 1.5, x'4142', 39512.5)");
    IMkSqlStmtPtr s = db.Query("select i, d, b, w from c");
    const char* const expected[] = {"42", "1.5", "AB", "39512.5"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->FieldDef(i)->FieldType, TmkSqlFieldType::String) << i;
        EXPECT_EQ(s->FieldValue(i), SqlVariant(std::string(expected[i]))) << i;
    }
}

TEST_F(TMkSqlStmtTest, GbkTextPassesThroughUnchanged)
{
    // GBK bytes go into the SQL text and come back byte for byte; the layer converts neither the
    // query nor the result.
    const std::string question = Utf8ToGbk("床前明月光的下一句");
    db.Query("insert into t values(9, '" + question + "')");
    EXPECT_EQ(db.Query("select name from t where name = '" + question + "'")->FieldValue(0), SqlVariant(question));
}

TEST_F(TMkSqlStmtTest, FieldsAreFoundByNameIgnoringAsciiCase)
{
    db.ExecSQL("create table g(Q varchar(255), A varchar(255))");
    db.ExecSQL("insert into g values('question', 'answer')");
    IMkSqlStmtPtr s = db.Query("select Q, A, Q as q2 from g");
    // Lookup ignores ASCII case, and an alias ("q2") is found under its own name.
    EXPECT_EQ(s->FieldIndex("q"), 0);
    EXPECT_EQ(s->FieldIndex("Q"), 0);
    EXPECT_EQ(s->FieldIndex("Q2"), 2);
    EXPECT_EQ(s->FieldIndex("nope"), -1);
    EXPECT_EQ(s->FieldValueByName("a"), SqlVariant(std::string("answer")));
    // An unknown name raises an EMkSqlError whose message ends with the name; the next check shows
    // that a GBK name appears in that message as UTF-8.
    EXPECT_EQ(ErrorOf([&] { s->FieldValueByName("nope"); }), "没有找到此字段 : nope");
    EXPECT_EQ(ErrorOf([&] { s->FieldValueByName(Utf8ToGbk("题")); }), "没有找到此字段 : 题");
    // A statement without columns answers -1 instead of raising.
    EXPECT_EQ(db.Query("insert into g values(1,2)")->FieldIndex("q"), -1);
}

TEST_F(TMkSqlStmtTest, ColumnIndexesOutsideTheListAreRejected)
{
    IMkSqlStmtPtr s = db.Query("select id from t");
    for (const int bad : {-1, 1}) {
        // On an active statement, an index outside the column list raises, and the message carries
        // the bad index.
        EXPECT_EQ(ErrorOf([&] { s->FieldDef(bad); }), "List index out of bounds (" + std::to_string(bad) + ")");
        EXPECT_FALSE(ErrorOf([&] { s->FieldValue(bad); }).empty());
        EXPECT_FALSE(ErrorOf([&] { s->ColumnType(bad); }).empty());
    }
}

TEST_F(TMkSqlStmtTest, SetFieldValueReplacesTheBufferedValueOnly)
{
    IMkSqlStmtPtr s = db.Query("select id, name from t order by id");
    // Only the buffered value changes: ColumnType still reports 3, the stored text class, even
    // after the value is set to NULL, and the row in t stays "one".
    s->SetFieldValue(1, std::string("uno"));
    EXPECT_EQ(s->FieldValue(1), SqlVariant(std::string("uno")));
    EXPECT_EQ(s->ColumnType(1), 3);
    s->SetFieldValue(1, SqlNull{});
    EXPECT_EQ(s->ColumnType(1), 3);  // the stored storage class stays
    EXPECT_THAT(Rows(db, "select name from t where id = 1"), ElementsAre("one"));
    s->SetRecNo(9);
    // Past the last row there is no buffered value to replace, so the call raises.
    EXPECT_EQ(ErrorOf([&] { s->SetFieldValue(1, int32_t{1}); }), "at eof");
}

TEST_F(TMkSqlStmtTest, OpenIsRefusedWhileActiveAndWorksAgainAfterClose)
{
    IMkSqlStmtPtr s = db.Query("select id from t");
    // An active statement must be closed before it can be reopened. After Close, Eof is true,
    // unlike a new statement, and the field list is empty.
    EXPECT_EQ(ErrorOf([&] { s->Open("select 1"); }), "wrong active state");
    s->Close();
    EXPECT_FALSE(s->Active());
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->FieldCount(), 0);
    EXPECT_EQ(s->RecordCount(), -1);
    s->Open("select 'again'");
    EXPECT_EQ(s->FieldValue(0), SqlVariant(std::string("again")));
}

TEST_F(TMkSqlStmtTest, AStepFailureReportsTheEnginesOwnCodeAndMessage)
{
    // This Query overload hands out the statement through s even when the call throws, so its
    // state after the failure can be checked.
    IMkSqlStmtPtr s;
    EXPECT_EQ(ErrorOf([&] { db.Query("insert into t values(1, 'dup')", nullptr, s); }),
              "19:UNIQUE constraint failed: t.id");
    EXPECT_TRUE(s->Eof());
    EXPECT_FALSE(s->Active());
    EXPECT_EQ(ErrorOf([&] { db.Query("select nosuch from t"); }), "1:no such column: nosuch");
}

TEST_F(TMkSqlStmtTest, CursorFetchesRowByRowAndReleasesAtTheEnd)
{
    // A cursor holds the engine statement while reading, and it neither counts its rows nor
    // numbers them.
    IMkSqlStmtPtr s = Cursor("select id, name from t order by id");
    EXPECT_TRUE(s->Active());
    ASSERT_NE(s->Handle(), nullptr);
    EXPECT_EQ(s->RecNo(), -1);
    EXPECT_EQ(s->RecordCount(), -1);
    std::vector<std::string> names;
    for (; !s->Eof(); s->Next()) {
        // ColumnType is read from the live engine statement: 1 is SQLITE_INTEGER for the id
        // column.
        EXPECT_EQ(s->ColumnType(0), 1);
        names.push_back(VarToStr(s->FieldValueByName("NAME")));
    }
    EXPECT_THAT(names, ElementsAre("one", "two", "three"));
    // At the end, the engine statement is released, yet the object stays active; Reset then has
    // nothing to rewind.
    EXPECT_EQ(s->Handle(), nullptr);
    EXPECT_TRUE(s->Active());
    EXPECT_EQ(ErrorOf([&] { s->Reset(); }), "cursor closed");
}

TEST_F(TMkSqlStmtTest, CursorKeptOpenAtEofCanBeResetAndReadAgain)
{
    IMkSqlStmtPtr s = Cursor("select id from t order by id", true);
    int count = 0;
    for (; !s->Eof(); s->Next())
        ++count;
    EXPECT_EQ(count, 3);
    ASSERT_NE(s->Handle(), nullptr);
    s->Reset();
    // Reset rewinds the engine statement and clears Eof, but the first row is fetched only by the
    // next call to Next.
    EXPECT_FALSE(s->Eof());
    s->Next();  // the first row again
    EXPECT_EQ(s->FieldValue(0), SqlVariant(int32_t{1}));
}

TEST_F(TMkSqlStmtTest, BufferedOnlyAndCursorOnlyOperationsAreGuarded)
{
    IMkSqlStmtPtr buffered = db.Query("select id from t");
    // Reset needs a cursor, and the cursor flag may change only while the statement is inactive;
    // setting it to its current value is allowed.
    EXPECT_EQ(ErrorOf([&] { buffered->Reset(); }), "wrong cursor state");
    EXPECT_EQ(ErrorOf([&] { buffered->SetIsCursor(true); }), "wrong active state");
    buffered->SetIsCursor(false);  // no change is fine

    IMkSqlStmtPtr cursor = Cursor("select id from t");
    // Navigation and the buffered-value calls need a buffer, which a cursor does not have.
    EXPECT_EQ(ErrorOf([&] { cursor->First(); }), "wrong cursor state");
    EXPECT_EQ(ErrorOf([&] { cursor->SetFieldValue(0, int32_t{1}); }), "wrong cursor state");
    EXPECT_EQ(ErrorOf([&] { cursor->FieldValueRef(0); }), "wrong cursor state");
    EXPECT_EQ(ErrorOf([&] { cursor->SetIsCursor(false); }), "wrong active state");
    cursor->Close();
    // After Close the cursor flag is still set, so Reset now fails on the active check.
    EXPECT_EQ(ErrorOf([&] { cursor->Reset(); }), "wrong active state");
    cursor->SetIsCursor(false);
    EXPECT_FALSE(cursor->IsCursor());
}

TEST_F(TMkSqlStmtTest, CloseCursorsClosesEveryOpenCursorButLeavesBufferedResults)
{
    IMkSqlStmtPtr a = Cursor("select id from t"), b = Cursor("select name from t");
    IMkSqlStmtPtr buffered = db.Query("select id from t");
    // CloseCursors closes the open cursors of this database but leaves the buffered results alone.
    db.CloseCursors();
    for (const IMkSqlStmtPtr& s : {a, b}) {
        EXPECT_FALSE(s->Active());
        EXPECT_TRUE(s->Eof());
        EXPECT_EQ(s->Handle(), nullptr);
    }
    EXPECT_EQ(buffered->RecordCount(), 3);
    a.reset();  // releasing a closed cursor is fine
}

TEST_F(TMkSqlStmtTest, AStatementOutlivesItsDatabase)
{
    // Statements are created while the database is open, and then the database is destroyed
    // beneath them.
    auto owner = std::make_unique<TMkSqlite>();
    owner->Open();
    owner->ExecSQL("create table t(x integer); insert into t values(10); insert into t values(20)");
    IMkSqlStmtPtr buffered = owner->Query("select x from t order by x");
    IMkSqlStmtPtr cursor = owner->CreateStmt();
    cursor->SetIsCursor(true);
    cursor->Open("select x from t");
    IMkSqlStmtPtr fresh = owner->CreateStmt();
    owner.reset();

    // A buffered result keeps its rows and position without its database; only reopening it fails.
    EXPECT_EQ(buffered->Database(), nullptr);
    EXPECT_EQ(buffered->RecNo(), 1);
    EXPECT_EQ(buffered->FieldValue(0), SqlVariant(int32_t{10}));
    buffered->Next();
    EXPECT_EQ(buffered->FieldValue(0), SqlVariant(int32_t{20}));
    buffered->Close();
    EXPECT_EQ(ErrorOf([&] { buffered->Open("select 1"); }), "Database is closed");

    // The cursor was closed when its database went away, and it dropped its engine handle.
    EXPECT_FALSE(cursor->Active());
    EXPECT_TRUE(cursor->Eof());
    EXPECT_EQ(cursor->Handle(), nullptr);
    EXPECT_EQ(ErrorOf([&] { fresh->Open("select 1"); }), "Database is closed");
}

// Parameter binding: what reaches the engine for each parameter type.
struct BindCase {
    // The parameter type code; it, not the variant's own type, decides how the value is bound.
    TmkSqlFieldType type;
    SqlVariant value;
    // Result of typeof(), which shows the storage class the engine received.
    const char* storedType;  // typeof() in the engine
    // Result of quote(), which shows the value the engine received.
    const char* stored;      // quote() in the engine
};
void PrintTo(const BindCase& c, std::ostream* os) { *os << "type " << static_cast<int>(c.type) << " -> " << c.stored; }

class BindTest : public TMkSqlStmtTest, public ::testing::WithParamInterface<BindCase> { };

TEST_P(BindTest, ParametersAreBoundByTheirTypeCode)
{
    const BindCase& c = GetParam();
    // One nameless parameter; the last field is the null flag, false here so that the value is
    // bound.
    const TMkSqlParamList params{{"", c.type, c.value, false}};
    // "?1" refers to the same single parameter again, so one bound value feeds both columns.
    IMkSqlStmtPtr s = db.Query("select typeof(?), quote(?1)", &params);
    EXPECT_EQ(s->FieldValue(0), SqlVariant(std::string(c.storedType)));
    EXPECT_EQ(s->FieldValue(1), SqlVariant(std::string(c.stored)));
}

// Text types convert the value to a string, and WideString stops at the zero byte. Integer types
// truncate (2.5 gives 2) and read "True" as 1. Float, Currency and BCD bind reals. The date types
// bind "yyyy/mm/dd hh:nn:ss.zzz" text: Time 0.5 gives noon of 1899/12/30, so 0 is that day's
// midnight. Blob types bind the raw bytes. Unknown, SqlNull and SqlEmpty all bind NULL.
INSTANTIATE_TEST_SUITE_P(
    Types, BindTest,
    ::testing::Values(
        BindCase{FT::String, std::string("abc"), "text", "'abc'"}, BindCase{FT::Memo, int32_t{12}, "text", "'12'"},
        BindCase{FT::FixedChar, 1.5, "text", "'1.5'"},
        BindCase{FT::WideString, std::string("a\0b", 3), "text", "'a'"},  // the engine quotes up to the zero
        BindCase{FT::Smallint, std::string("12"), "integer", "12"}, BindCase{FT::Integer, int32_t{-7}, "integer", "-7"},
        BindCase{FT::Word, 2.5, "integer", "2"}, BindCase{FT::Boolean, std::string("True"), "integer", "1"},
        BindCase{FT::Boolean, int32_t{0}, "integer", "0"}, BindCase{FT::Float, 1.25, "real", "1.25"},
        BindCase{FT::Currency, int32_t{3}, "real", "3.0"}, BindCase{FT::BCD, std::string("0.5"), "real", "0.5"},
        BindCase{FT::DateTime, At(2008, 3, 5, 14, 7, 9, 120), "text", "'2008/03/05 14:07:09.120'"},
        BindCase{FT::Date, std::string("2008/03/05"), "text", "'2008/03/05 00:00:00.000'"},
        BindCase{FT::Time, 0.5, "text", "'1899/12/30 12:00:00.000'"},
        BindCase{FT::Blob, std::vector<uint8_t>{0x41, 0x00, 0x42}, "blob", "X'410042'"},
        BindCase{FT::Bytes, std::vector<uint8_t>{}, "blob", "X''"},
        BindCase{FT::VarBytes, std::vector<uint8_t>{0xff}, "blob", "X'FF'"},
        BindCase{FT::Largeint, std::string("5000000000"), "integer", "5000000000"},
        BindCase{FT::Unknown, int32_t{5}, "null", "NULL"}, BindCase{FT::Integer, SqlNull{}, "null", "NULL"},
        BindCase{FT::String, SqlEmpty{}, "null", "NULL"}),
    [](const auto& tc) { return "Case" + std::to_string(tc.index); });

TEST_F(TMkSqlStmtTest, AFlaggedNullParameterBindsNullWhateverItsValue)
{
    // The null flag wins over the value 5.
    const TMkSqlParamList params{{"", FT::Integer, int32_t{5}, true}};
    EXPECT_EQ(db.Query("select typeof(?)", &params)->FieldValue(0), SqlVariant(std::string("null")));
}

TEST_F(TMkSqlStmtTest, UnbindableParametersAreRejected)
{
    struct Case {
        TmkSqlFieldType type;
        SqlVariant value;
        const char* message;
    };
    // The four cast codes are refused as parameter types, and a Blob parameter must hold bytes,
    // not a string.
    const Case cases[] = {
        {static_cast<TmkSqlFieldType>(14), int32_t{1}, "未知的参数类型 : 14"},
        {static_cast<TmkSqlFieldType>(17), int32_t{1}, "未知的参数类型 : 17"},
        {static_cast<TmkSqlFieldType>(22), int32_t{1}, "未知的参数类型 : 22"},
        {static_cast<TmkSqlFieldType>(26), int32_t{1}, "未知的参数类型 : 26"},
        {FT::Blob, std::string("AB"), "invalid format for blob data"},
    };
    for (const Case& c : cases) {
        const TMkSqlParamList params{{"", c.type, c.value, false}};
        IMkSqlStmtPtr s;
        EXPECT_EQ(ErrorOf([&] { db.Query("select ?", &params, s); }), c.message);
        // A binding failure leaves the handed-out statement inactive.
        EXPECT_FALSE(s->Active());
    }
}

TEST_F(TMkSqlStmtTest, ParametersBindByPositionToEveryStatementOfTheText)
{
    // The names are ignored here: the list binds in order, and each statement of the text gets it
    // again from the start.
    const TMkSqlParamList params{{":name", FT::String, std::string("ten"), false},
                                 {":id", FT::Integer, int32_t{10}, false}};
    // by position, not by name: the first parameter goes to the first placeholder
    db.Query("insert into t(name, id) values(:name, :id); insert into t(name, id) values(:name, :id + 1)", &params);
    EXPECT_THAT(Rows(db, "select id, name from t where id >= 10 order by id"), ElementsAre("10|ten", "11|ten"));
}

TEST_F(TMkSqlStmtTest, BindParamByNameUsesTheEnginesParameterNames)
{
    const TMkSqlParamList params{{":a", FT::Integer, int32_t{1}, false}, {"@b", FT::String, std::string("x"), false}};
    IMkSqlStmtPtr s = db.CreateStmt();
    s->SetIsCursor(true);
    s->SetKeepOpenAtEof(true);
    // With KeepOpenAtEof, the cursor can be reset and run again with new values bound.
    s->Open("select :a, @b", &params);
    EXPECT_EQ(Text(s->FieldValue(1)), "x");
    s->Reset();
    // Names are matched against the engine's own parameter names, prefix included, so "@b" is
    // found and "b" is not.
    s->BindParamByName({"@b", FT::String, std::string("y"), false});
    s->Next();
    EXPECT_EQ(Text(s->FieldValue(1)), "y");
    EXPECT_EQ(ErrorOf([&] { s->BindParamByName({"b", FT::String, std::string("z"), false}); }), "参数没有找到 : b");
    IMkSqlStmtPtr closed = db.CreateStmt();
    // With no engine statement there is no name to match, so binding by name raises, while binding
    // by position does nothing.
    EXPECT_EQ(ErrorOf([&] { closed->BindParamByName({":a", FT::Integer, int32_t{1}, false}); }), "参数没有找到 : :a");
    closed->BindParam({":a", FT::Integer, int32_t{1}, false}, 0);  // no statement: nothing happens
}

}  // namespace
}  // namespace ql::test
