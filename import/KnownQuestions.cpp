#include "import/KnownQuestions.h"

#include "platform/GbkChar.h"
#include "sqlite/MkSqLite3.h"

namespace ql {

KnownQuestions::KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows, const std::string& cacheDir)
{
    known_.reserve(rows.size());
    for (const PreviewRow& row : rows)
        known_.try_emplace(Key(row.question), false);
    if (known_.empty())
        return;

    // The questions in memory already (as the window keeps them for its
    // search) spare the engine's step through every row.
    if (const auto cached = MapMatchingColumns(bank, cacheDir)) {
        const ColumnText& questions = cached->columns->Questions();
        for (size_t row = 0; row < questions.RowCount(); ++row)
            if (!questions.IsNull(row))
                Mark(questions.Row(row));
        return;
    }

    // One pass over the bank, row by row rather than buffered. A NULL question
    // equals nothing; any other value is compared in its text form.
    const IMkSqlStmtPtr stmt = bank.CreateStmt();
    stmt->SetIsCursor(true);
    stmt->Open("select cast(Q as text) from GameQ where Q is not null");
    for (; !stmt->Eof(); stmt->Next()) {
        const SqlVariant value = stmt->FieldValue(0);
        if (const auto* text = std::get_if<std::string>(&value))
            Mark(*text);
    }
}

void KnownQuestions::Mark(std::string_view bankQuestion)
{
    const auto it = known_.find(Key(bankQuestion));
    if (it != known_.end())
        it->second = true;
}

bool KnownQuestions::Contains(std::string_view question)
{
    const auto it = known_.find(Key(question));
    return it != known_.end() && it->second;
}

void KnownQuestions::Add(std::string_view question)
{
    known_[Key(question)] = true;
}

const std::string& KnownQuestions::Key(std::string_view question)
{
    GbkUpperAsciiInto(question, key_);
    return key_;
}

}  // namespace ql
