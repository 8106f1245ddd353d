#include "ocr/BankQuestionTexts.h"

#include "sqlite/MkSqLite3.h"

namespace ql::ocr {

BankQuestionTexts::BankQuestionTexts(TMkSqlite& bank)
{
    IMkSqlStmtPtr rows = bank.CreateStmt();
    rows->SetIsCursor(true);  // row by row: a large bank is not held twice
    for (rows->Open("select rowid, Q from GameQ order by Q"); !rows->Eof(); rows->Next()) {
        if (rows->FieldIsNull(1))
            continue;
        rowIds_.push_back(VarToInt64(rows->FieldValue(0)));
        text_ += VarToStr(rows->FieldValue(1));
        ends_.push_back(text_.size());
    }
}

std::string_view BankQuestionTexts::Question(size_t index) const
{
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
}

}  // namespace ql::ocr
