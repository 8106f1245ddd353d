// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/BankQuestionTexts.h"

#include "questionbank/ColumnCache.h"
#include "questionbank/EBankError.h"

namespace ql::ocr {
namespace {

std::shared_ptr<const QuestionColumns> ColumnsOf(TMkSqlite& bank)
{
    if (const auto cached = LoadColumns(bank))
        if (auto rows = AllRows(*cached))  // with the rows added since the cache was made
            return rows;
    // Without an index whose order is known, the order of Q is near enough:
    // only the order of equal questions differs.
    auto columns = ReadQuestionColumns(bank, SearchOrderOf(bank).value_or("Q, rowid"));
    if (!columns)
        throw EBankError("题库太大, 题目无法全部读入内存");
    return columns;
}

}  // namespace

BankQuestionTexts::BankQuestionTexts(TMkSqlite& bank) : columns_(ColumnsOf(bank)) { }

}  // namespace ql::ocr
