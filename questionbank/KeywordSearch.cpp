// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/KeywordSearch.h"

#include "platform/TickCount.h"
#include "questionbank/ColumnSearch.h"
#include "questionbank/GbkLike.h"
#include "questionbank/RowOrder.h"
#include "questionbank/SearchTexts.h"
#include "questionbank/encrypt.h"

#include <exception>

namespace ql {
namespace {

void Fail(SearchOutcome& outcome, SearchOutcome::Failure failure, const std::exception& e)
{
    outcome.failure = failure;
    outcome.errorMessage = QueryErrorText(e.what());
}

// The answer column deciphered; a string value is read in place.
std::string DecryptAnswer(const SqlVariant& value)
{
    if (const auto* cipher = std::get_if<std::string>(&value))
        return Decrypt(*cipher, AnswerKey);
    return Decrypt(VarToStr(value), AnswerKey);
}

// The rows with these rowids, in this order, as the engine's search lists
// them: the same columns of the same table, so the same types and values.
// The text stays short for the engine to compile (a list of values of its
// own would be a compound select of a row each): the rowids as an IN list,
// ordered by their place in a text of them all.
std::string RowsByIdSql(const std::vector<int64_t>& rowIds)
{
    if (rowIds.empty())
        return "select Q,A from GameQ limit 0";
    std::string list, places = "',";
    for (size_t i = 0; i < rowIds.size(); ++i) {
        const std::string id = std::to_string(rowIds[i]);
        list += i ? "," : "";
        list += id;
        places += id;
        places += ',';
    }
    places += '\'';
    return "select Q, A from GameQ where rowid in (" + list + ") order by instr(" + places + ", ',' || rowid || ',')";
}

// The rowids of the first rows matching the pattern, in search order: the
// cached rows through their index, the delta by a scan, the two merged.
std::vector<int64_t> MatchingRowIds(const CachedColumns& view, bool spell, const std::string& pattern, size_t limit)
{
    const QuestionColumns& base = *view.columns;
    const std::vector<size_t> rows =
        FindMatchingRows(spell ? base.Spells() : base.Questions(), view.IndexOf(spell), pattern, limit);
    std::vector<size_t> added;
    if (view.DeltaRows())
        added = FindMatchingRows(spell ? view.delta->Spells() : view.delta->Questions(), pattern, limit);
    std::vector<int64_t> rowIds;
    size_t i = 0, j = 0;
    while (rowIds.size() < limit && (i < rows.size() || j < added.size())) {
        const bool fromBase = j == added.size() ||
                              (i < rows.size() && CompareRows(base, rows[i], *view.delta, added[j], view.order) <= 0);
        rowIds.push_back(fromBase ? base.RowId(rows[i++]) : view.delta->RowId(added[j++]));
    }
    return rowIds;
}

}  // namespace

KeywordSearch::KeywordSearch(TMkSqlite& bank) : bank_(bank)
{
    // Registered once for this connection and every later Open of it, however
    // the bank was opened, so the search itself adds nothing per query.
    UseGbkLike(bank_);
}

SearchOutcome KeywordSearch::Run(std::string_view keyword, SearchMode mode, const ErrorReporter& reportError)
{
    const uint32_t start = TickCount();
    SearchOutcome outcome;
    const std::string prepared = PrepareKeyword(keyword);
    if (!columns_ || !RunOnColumns(prepared, mode, outcome))
        RunQuery(BuildSearchSql(mode, prepared), outcome);
    if (outcome.failure != SearchOutcome::Failure::None && reportError)
        reportError(outcome.errorMessage);
    outcome.elapsedMs = TickCount() - start;  // unsigned: right across a wrap of the counter
    return outcome;
}

void KeywordSearch::UseColumns(std::shared_ptr<const CachedColumns> columns, std::function<void()> onChange,
                               std::string cacheDir)
{
    columns_ = std::move(columns);
    onChange_ = std::move(onChange);
    cacheDir_ = std::move(cacheDir);
}

bool KeywordSearch::RunOnColumns(const std::string& preparedKeyword, SearchMode mode, SearchOutcome& outcome)
{
    bool stale = false, adopted = false;
    try {
        // One read transaction: no other program can write between the check
        // of the stamp and the reading of the rows found.
        BankReadTransaction transaction(bank_);
        if (!transaction.Began())
            return false;
        const std::optional<BankStamp> stamp = ReadBankStamp(bank_);
        if (!stamp) {
            stale = true;
        } else if (*stamp != columns_->stamp) {
            // An import may have left the rows it added beside the cache.
            if (auto fresh = RefreshColumns(bank_, *columns_, *stamp, cacheDir_)) {
                columns_ = std::move(fresh);
                adopted = true;
            } else {
                stale = columns_->standing != CachedColumns::Standing::Outdated;
            }
        }
        if (!stale) {
            RunQuery(RowsByIdSql(MatchingRowIds(*columns_, SearchColumn(mode) == "spell", "%" + preparedKeyword + "%",
                                                MaxSearchResults)),
                     outcome);
        }
    } catch (const std::exception&) {
        // The bank could not be read now (locked, say): the engine's search
        // runs and reports what it meets.
        return false;
    }
    if (!stale) {
        if (adopted && columns_->DeltaRows() && onChange_)
            onChange_();
        return true;
    }
    columns_.reset();
    if (onChange_)
        onChange_();
    return false;
}

void KeywordSearch::RunQuery(const std::string& sql, SearchOutcome& outcome)
{
    IMkSqlStmtPtr resultSet;
    try {
        resultSet = bank_.Query(sql);
    } catch (const std::exception& e) {
        Fail(outcome, SearchOutcome::Failure::QueryFailed, e);
    }
    if (resultSet) {
        stmt_search_ = std::move(resultSet);
        hits_.clear();
        try {
            ReadRows();
        } catch (const std::exception& e) {
            Fail(outcome, SearchOutcome::Failure::RowFailed, e);
        }
    }
}

void KeywordSearch::ReadRows()
{
    IMkSqlStmt& rows = *stmt_search_;
    while (!rows.Eof()) {
        SearchHit hit;
        hit.recNo = rows.RecNo();
        hit.question = VarToStr(rows.FieldValueRef(0));
        hit.answer = DecryptAnswer(rows.FieldValueRef(1));
        hit.item = std::to_string(hit.recNo);
        hit.item += ')';
        hit.item += hit.question;
        hits_.push_back(std::move(hit));
        rows.Next();
    }
}

}  // namespace ql
