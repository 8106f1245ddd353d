#include "questionbank/KeywordSearch.h"

#include "platform/TickCount.h"
#include "questionbank/GbkLike.h"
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
