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
    std::optional<std::string> index;
    int scans = 0;
    for (auto plan = bank.Query("EXPLAIN QUERY PLAN " + searchSql); !plan->Eof(); plan->Next()) {
        const std::string detail = VarToStr(plan->FieldValue(3));
        if (detail.find("TEMP B-TREE") != std::string::npos)
            return std::nullopt;
        ++scans;
        for (std::string_view marker : {" USING COVERING INDEX ", " USING INDEX "}) {
            const size_t at = detail.find(marker);
            if (at != std::string::npos && detail.rfind("SCAN", 0) == 0) {
                index = detail.substr(at + marker.size());
                break;
            }
        }
    }
    return scans == 1 ? index : std::nullopt;
}

}  // namespace

QuestionColumns::QuestionColumns(Parts parts)
    : parts_(std::move(parts)),
      questions_(parts_.questionBytes, parts_.questionOffsets, parts_.nullFlags, NullQuestion, parts_.rows),
      spells_(parts_.spellBytes, parts_.spellOffsets, parts_.nullFlags, NullSpell, parts_.rows)
{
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
        if (!std::holds_alternative<std::string>(name) || VarToStr(info->FieldValue(3)) != "0" ||
            !SameName(VarToStr(info->FieldValue(4)), "BINARY"))
            return std::nullopt;
        keys.push_back(VarToStr(name));
    }
    if (keys.size() == 1 && SameName(keys[0], "Q"))
        return "Q, rowid";
    if (keys.size() == 2 && SameName(keys[0], "Q") && SameName(keys[1], "spell"))
        return "Q, spell, rowid";
    return std::nullopt;
}

std::shared_ptr<const QuestionColumns> ReadQuestionColumns(TMkSqlite& bank, const std::string& order,
                                                          const std::atomic<bool>* stop)
{
    struct Storage {
        std::string questions, spells;
        std::vector<uint32_t> questionOffsets{0}, spellOffsets{0};
        std::vector<int64_t> rowIds;
        std::vector<uint8_t> nulls;
    };
    auto storage = std::make_shared<Storage>();

    SqliteStatement stmt;
    const std::string sql = "SELECT Q, spell, rowid FROM GameQ ORDER BY " + order;
    bank.CheckResult(stmt.Prepare(bank.Handle(), sql.c_str(), nullptr));
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    int rc;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        if (stop && storage->rowIds.size() % StopCheckRows == 0 && stop->load())
            return nullptr;
        uint8_t nulls = 0;
        const auto append = [&](int column, std::string& bytes, std::vector<uint32_t>& offsets, uint8_t nullBit) {
            if (sqlite3_column_type(stmt.Get(), column) == SQLITE_NULL) {
                nulls |= nullBit;
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), column));
                bytes.append(text, static_cast<size_t>(sqlite3_column_bytes(stmt.Get(), column)));
            }
            offsets.push_back(static_cast<uint32_t>(bytes.size()));
            return bytes.size() <= limit;
        };
        if (!append(0, storage->questions, storage->questionOffsets, QuestionColumns::NullQuestion) ||
            !append(1, storage->spells, storage->spellOffsets, QuestionColumns::NullSpell))
            return nullptr;
        storage->rowIds.push_back(sqlite3_column_int64(stmt.Get(), 2));
        storage->nulls.push_back(nulls);
    }
    if (rc != SQLITE_DONE)
        bank.CheckResult(rc);

    QuestionColumns::Parts parts;
    parts.rows = storage->rowIds.size();
    parts.questionBytes = storage->questions.data();
    parts.questionOffsets = storage->questionOffsets.data();
    parts.spellBytes = storage->spells.data();
    parts.spellOffsets = storage->spellOffsets.data();
    parts.rowIds = storage->rowIds.data();
    parts.nullFlags = storage->nulls.data();
    parts.owner = std::move(storage);
    return std::make_shared<const QuestionColumns>(std::move(parts));
}

}  // namespace ql
