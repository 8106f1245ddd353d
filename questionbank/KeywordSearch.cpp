#include "questionbank/KeywordSearch.h"

#include "platform/TickCount.h"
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

// Text of a field value as VarToStr gives it; a string is moved, not copied.
std::string TakeText(SqlVariant value)
{
    if (auto* text = std::get_if<std::string>(&value))
        return std::move(*text);
    return VarToStr(value);
}

}  // namespace

KeywordSearch::KeywordSearch(TMkSqlite& bank) : bank_(bank) {}

SearchOutcome KeywordSearch::Run(std::string_view keyword, SearchMode mode, const ErrorReporter& reportError)
{
    const uint32_t start = TickCount();
    SearchOutcome outcome;
    const std::string sql = BuildSearchSql(mode, PrepareKeyword(keyword));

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
    if (outcome.failure != SearchOutcome::Failure::None && reportError)
        reportError(outcome.errorMessage);
    outcome.elapsedMs = TickCount() - start;  // unsigned: right across a wrap of the counter
    return outcome;
}

void KeywordSearch::ReadRows()
{
    IMkSqlStmt& rows = *stmt_search_;
    while (!rows.Eof()) {
        SearchHit hit;
        hit.recNo = rows.RecNo();
        hit.question = TakeText(rows.FieldValue(0));
        hit.answer = Decrypt(TakeText(rows.FieldValue(1)), AnswerKey);
        hit.item = std::to_string(hit.recNo);
        hit.item += ')';
        hit.item += hit.question;
        hits_.push_back(std::move(hit));
        rows.Next();
    }
}

}  // namespace ql
