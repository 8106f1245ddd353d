// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/QuestionColumns.h"

#include "questionbank/KeywordSql.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqliteStatement.h"

#include <limits>
#include <utility>

namespace ql {
namespace {

using namespace sqlite3api;

// Rows read between two looks at the stop flag.
constexpr size_t StopCheckRows = 4096;

// Compares the lengths first, then each byte with bit 0x20 set on both sides, which makes ASCII
// letters compare without case: 'B' (0x42) and 'b' (0x62) both become 0x62.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

// The index a search plan walks, from the plan's "SCAN GameQ USING [COVERING]
// INDEX name" line; nothing when the plan sorts or scans the table.
std::optional<std::string> PlannedIndex(TMkSqlite& bank, const std::string& searchSql)
{
    // Column 3 of each EXPLAIN QUERY PLAN row is its detail text; only a plan of exactly one line
    // that begins with "SCAN" and names an index yields that index.
    std::optional<std::string> index;
    int scans = 0;
    for (auto plan = bank.Query("EXPLAIN QUERY PLAN " + searchSql); !plan->Eof(); plan->Next()) {
        const std::string detail = VarToStr(plan->FieldValue(3));
        // A temporary B-tree means the engine sorts the rows itself, so no stored order can match
        // the search.
        if (detail.find("TEMP B-TREE") != std::string::npos)
            return std::nullopt;
        ++scans;
        for (std::string_view marker : {" USING COVERING INDEX ", " USING INDEX "}) {
            const size_t at = detail.find(marker);
            // Only a SCAN line counts; a SEARCH line or a plain table scan leaves index unset.
            if (at != std::string::npos && detail.rfind("SCAN", 0) == 0) {
                index = detail.substr(at + marker.size());
                break;
            }
        }
    }
    // More than one plan line means a second loop or subquery, whose order this cannot follow.
    return scans == 1 ? index : std::nullopt;
}

}  // namespace

// parts_ is declared before questions_ and spells_, so it is already filled when they read from
// it; the two columns share nullFlags and tell their NULLs apart by a different bit.
QuestionColumns::QuestionColumns(Parts parts)
    : parts_(std::move(parts)),
      questions_(parts_.questionBytes, parts_.questionSize, parts_.questionOffsets, parts_.nullFlags, NullQuestion,
                 parts_.rows),
      spells_(parts_.spellBytes, parts_.spellSize, parts_.spellOffsets, parts_.nullFlags, NullSpell, parts_.rows)
{ }

struct ColumnsBuilder::Storage {
    std::string questions, spells;
    // Each offsets vector starts with 0, so after n rows it holds n + 1 entries and row i spans
    // offsets[i] to offsets[i + 1].
    std::vector<uint32_t> questionOffsets{0}, spellOffsets{0};
    std::vector<int64_t> rowIds;
    std::vector<uint8_t> flags;
};

ColumnsBuilder::ColumnsBuilder() : storage_(std::make_shared<Storage>()) { }

void ColumnsBuilder::Reserve(size_t rows, size_t questionBytes, size_t spellBytes)
{
    storage_->questions.reserve(questionBytes);
    storage_->spells.reserve(spellBytes);
    // rows + 1 because of the leading 0 offset.
    storage_->questionOffsets.reserve(rows + 1);
    storage_->spellOffsets.reserve(rows + 1);
    storage_->rowIds.reserve(rows);
    storage_->flags.reserve(rows);
}

bool ColumnsBuilder::Append(std::string_view question, std::string_view spell, uint8_t flags, int64_t rowId)
{
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    Storage& s = *storage_;
    // Checked before anything is appended, so a refused row leaves all six vectors in step; with
    // 4,294,967,290 question bytes held, a 10-byte question is refused.
    if (s.questions.size() + question.size() > limit || s.spells.size() + spell.size() > limit)
        return false;
    s.questions.append(question);
    s.spells.append(spell);
    s.questionOffsets.push_back(static_cast<uint32_t>(s.questions.size()));
    s.spellOffsets.push_back(static_cast<uint32_t>(s.spells.size()));
    s.rowIds.push_back(rowId);
    s.flags.push_back(flags);
    return true;
}

bool ColumnsBuilder::AppendRow(const QuestionColumns& columns, size_t row)
{
    // The row's bytes are copied, so the result does not depend on the lifetime of columns.
    return Append(columns.Question(row), columns.Spell(row), columns.Flags(row), columns.RowId(row));
}

size_t ColumnsBuilder::RowCount() const { return storage_->rowIds.size(); }

std::shared_ptr<const QuestionColumns> ColumnsBuilder::Finish()
{
    QuestionColumns::Parts parts;
    Storage& s = *storage_;
    parts.rows = s.rowIds.size();
    parts.questionBytes = s.questions.data();
    parts.questionSize = s.questions.size();
    parts.questionOffsets = s.questionOffsets.data();
    parts.spellBytes = s.spells.data();
    parts.spellSize = s.spells.size();
    parts.spellOffsets = s.spellOffsets.data();
    parts.rowIds = s.rowIds.data();
    parts.nullFlags = s.flags.data();
    // Moving the shared pointer leaves the Storage object where it is, so the data pointers taken
    // above stay valid for as long as owner lives.
    parts.owner = std::move(storage_);
    // A fresh Storage lets the builder be used again; with no rows appended, Finish gives zero
    // rows over the single offset 0.
    storage_ = std::make_shared<Storage>();
    return std::make_shared<const QuestionColumns>(std::move(parts));
}

uint8_t ValueFlags(int storageClass, bool question)
{
    // A text value gets no bit, which is how the order code tells it apart from the other classes.
    switch (storageClass) {
    case SQLITE_NULL: return question ? QuestionColumns::NullQuestion : QuestionColumns::NullSpell;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return question ? QuestionColumns::NumberQuestion : QuestionColumns::NumberSpell;
    case SQLITE_BLOB: return question ? QuestionColumns::BlobQuestion : QuestionColumns::BlobSpell;
    default: return 0;
    }
}

std::optional<std::string> SearchOrderOf(TMkSqlite& bank)
{
    // Any keyword will do: the plan does not depend on it.
    const auto byQuestion = PlannedIndex(bank, BuildSearchSql(SearchByChinese, "x"));
    const auto bySpell = PlannedIndex(bank, BuildSearchSql(SearchByInitials, "x"));
    if (!byQuestion || !bySpell || *byQuestion != *bySpell)
        return std::nullopt;

    std::vector<std::string> keys;
    const std::string quoted = "\"" + *byQuestion + "\"";
    for (auto info = bank.Query("PRAGMA index_xinfo(" + quoted + ")"); !info->Eof(); info->Next()) {
        if (VarToStr(info->FieldValue(5)) != "1")
            continue;  // the rowid that ends every index entry
        const SqlVariant& name = info->FieldValue(2);
        // A key column with no name is an expression, which cannot be read back as Q or spell.
        if (!std::holds_alternative<std::string>(name) || VarToStr(info->FieldValue(3)) != "0" ||
            !SameName(VarToStr(info->FieldValue(4)), "BINARY"))
            return std::nullopt;
        keys.push_back(VarToStr(name));
    }
    // An index on (Q) alone still ends each entry with the rowid, hence "Q, rowid".
    if (keys.size() == 1 && SameName(keys[0], "Q"))
        return "Q, rowid";
    if (keys.size() == 2 && SameName(keys[0], "Q") && SameName(keys[1], "spell"))
        return "Q, spell, rowid";
    return std::nullopt;
}

std::shared_ptr<const QuestionColumns> ReadQuestionColumns(TMkSqlite& bank, const std::string& order,
                                                           const std::atomic<bool>* stop, const ColumnSizes& expected)
{
    ColumnsBuilder builder;
    builder.Reserve(expected.rows, expected.questionBytes, expected.spellBytes);
    SqliteStatement stmt;
    const std::string sql = "SELECT Q, spell, rowid FROM GameQ ORDER BY " + order;
    bank.CheckResult(stmt.Prepare(bank.Handle(), sql.c_str(), nullptr));
    int rc;
    size_t rows = 0;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        // rows is counted only when stop is given; the flag is read at rows 4096, 8192 and so on.
        if (stop && ++rows % StopCheckRows == 0 && stop->load())
            return nullptr;
        const auto text = [&](int column) {
            // sqlite3_column_bytes is called after sqlite3_column_text, so it gives the length of
            // the text form; a NULL value yields a null pointer and becomes an empty row.
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), column));
            return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt.Get(), column)))
                         : std::string_view();
        };
        // The storage classes first: reading a value as text converts it.
        const uint8_t flags = static_cast<uint8_t>(ValueFlags(sqlite3_column_type(stmt.Get(), 0), true) |
                                                   ValueFlags(sqlite3_column_type(stmt.Get(), 1), false));
        const std::string_view question = text(0), spell = text(1);
        if (!builder.Append(question, spell, flags, sqlite3_column_int64(stmt.Get(), 2)))
            return nullptr;
    }
    // Any result other than SQLITE_DONE ends the loop early and is handed to CheckResult.
    if (rc != SQLITE_DONE)
        bank.CheckResult(rc);
    return builder.Finish();
}

}  // namespace ql
