#pragma once

#include "ocr/QuestionTexts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ql {
class TMkSqlite;
}

namespace ql::ocr {

// Every question of an open bank read into memory at once, in the order of Q
// (the keyword search's order), each with its rowid.
class BankQuestionTexts final : public QuestionTexts {
public:
    // Reads the questions; throws the bank's "%d:%s" failure.
    explicit BankQuestionTexts(TMkSqlite& bank);

    size_t Count() const override { return rowIds_.size(); }
    std::string_view Question(size_t index) const override;
    std::int64_t RowId(size_t index) const override { return rowIds_[index]; }

private:
    std::string text_;             // all questions one after another
    std::vector<size_t> ends_;     // end of each question in text_
    std::vector<std::int64_t> rowIds_;
};

}  // namespace ql::ocr
