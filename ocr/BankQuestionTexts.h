// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/QuestionTexts.h"
#include "questionbank/QuestionColumns.h"

#include <cstdint>
#include <memory>

namespace ql {
class TMkSqlite;
}

namespace ql::ocr {

// The bank's questions for the matcher: the same columns in memory that the
// keyword search scans, in its order, each row with its rowid. A bank large
// enough for a column cache is read from the mapped cache file (made or
// remade when it does not match the bank), a small one straight from the bank.
class BankQuestionTexts final : public QuestionTexts {
public:
    // Throws the bank's "%d:%s" failure.
    explicit BankQuestionTexts(TMkSqlite& bank);

    size_t Count() const override { return columns_->RowCount(); }
    std::string_view Question(size_t index) const override { return columns_->Question(index); }
    std::int64_t RowId(size_t index) const override { return columns_->RowId(index); }

private:
    std::shared_ptr<const QuestionColumns> columns_;
};

}  // namespace ql::ocr
