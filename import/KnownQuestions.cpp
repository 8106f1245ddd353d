// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/KnownQuestions.h"

#include "platform/GbkChar.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqliteStatement.h"

#include <algorithm>

namespace ql {
namespace {

// A range of texts [low, high); an empty high is no bound.
struct TextRange {
    std::string low, high;
};

// The smallest text after every text that starts with prefix; empty when
// there is none.
std::string PrefixEnd(std::string prefix)
{
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF)
        prefix.pop_back();
    if (!prefix.empty())
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// The ranges of texts that can equal the case-folded key: its bytes before
// its first letter (a character of its own) and that letter in either case.
std::vector<TextRange> RangesOf(std::string_view key)
{
    for (size_t i = 0; i < key.size();) {
        const size_t length = GbkCharLength(key, i);
        if (length == 1 && key[i] >= 'A' && key[i] <= 'Z') {
            std::vector<TextRange> ranges;
            for (char letter : {key[i], static_cast<char>(key[i] + 32)}) {
                std::string low(key.substr(0, i));
                low += letter;
                ranges.push_back({low, PrefixEnd(low)});
            }
            return ranges;
        }
        i += length;
    }
    // No letter: only the text itself.
    std::string high(key);
    high += '\0';
    return {{std::string(key), high}};
}

// How a row's question stands to a text: the engine orders NULL and numbers
// before every text, blobs after.
bool BeforeText(const QuestionColumns& columns, size_t row, std::string_view text)
{
    const uint8_t flags = columns.Flags(row);
    if (flags & (QuestionColumns::NullQuestion | QuestionColumns::NumberQuestion))
        return true;
    if (flags & QuestionColumns::BlobQuestion)
        return false;
    return columns.Question(row) < text;
}

}  // namespace

KnownQuestions::KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows, const std::string& cacheDir)
{
    known_.reserve(rows.size());
    for (const PreviewRow& row : rows)
        known_.try_emplace(Key(row.question), false);
    if (known_.empty())
        return;

    // The questions in memory already (as the window keeps them for its
    // search) spare the engine.
    if (const auto cached = MapMatchingColumns(bank, cacheDir)) {
        LookUpInColumns(*cached);
        return;
    }
    if (!LookUpInEngine(bank))
        ReadWholeBank(bank);
}

void KnownQuestions::LookUpInColumns(const CachedColumns& cached)
{
    std::vector<const QuestionColumns*> parts = {cached.columns.get()};
    if (cached.DeltaRows())
        parts.push_back(cached.delta.get());
    // The ranges in order, so that one search after the other walks the same
    // pages of the columns rather than all of them at random.
    std::vector<TextRange> ranges;
    ranges.reserve(known_.size());
    for (const auto& [key, found] : known_)
        for (TextRange& range : RangesOf(key))
            ranges.push_back(std::move(range));
    std::sort(ranges.begin(), ranges.end(), [](const TextRange& a, const TextRange& b) { return a.low < b.low; });
    for (const QuestionColumns* columns : parts) {
        const size_t count = columns->RowCount();
        // Values that are no text (numbers, blobs) lie at the two ends of the
        // order; they are compared in their text form, as the engine casts them.
        for (size_t row = 0;
             row < count && (columns->Flags(row) & (QuestionColumns::NullQuestion | QuestionColumns::NumberQuestion));
             ++row)
            if (!columns->Questions().IsNull(row))
                Mark(columns->Question(row));
        for (size_t row = count; row > 0 && (columns->Flags(row - 1) & QuestionColumns::BlobQuestion); --row)
            Mark(columns->Question(row - 1));
        size_t from = 0;  // the ranges rise, and so does where each begins
        for (const TextRange& range : ranges) {
            size_t low = from, high = count;
            while (low < high) {  // the first row not before range.low
                const size_t mid = low + (high - low) / 2;
                if (BeforeText(*columns, mid, range.low))
                    low = mid + 1;
                else
                    high = mid;
            }
            from = low;
            for (size_t row = low; row < count && !(columns->Flags(row) & QuestionColumns::BlobQuestion); ++row) {
                const std::string_view q = columns->Question(row);
                if (!range.high.empty() && q >= range.high)
                    break;
                Mark(q);
            }
        }
    }
}

bool KnownQuestions::LookUpInEngine(TMkSqlite& bank)
{
    using namespace sqlite3api;
    SqliteStatement bounded, open, others;
    bank.CheckResult(
        bounded.Prepare(bank.Handle(), "select cast(Q as text) from GameQ where Q >= ?1 and Q < ?2", nullptr));
    // Only a walk of an index on Q finds a range without reading every row.
    {
        SqliteStatement plan;
        bank.CheckResult(plan.Prepare(
            bank.Handle(), "explain query plan select cast(Q as text) from GameQ where Q >= ?1 and Q < ?2", nullptr));
        bool searched = false;
        while (sqlite3_step(plan.Get()) == SQLITE_ROW) {
            const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.Get(), 3));
            searched = searched || (detail && std::string_view(detail).rfind("SEARCH", 0) == 0);
        }
        if (!searched)
            return false;
    }
    bank.CheckResult(open.Prepare(bank.Handle(), "select cast(Q as text) from GameQ where Q >= ?1", nullptr));
    // Numbers and blobs, which no text range holds; compared in their text form.
    bank.CheckResult(others.Prepare(bank.Handle(),
                                    "select cast(Q as text) from GameQ where Q < '' union all "
                                    "select cast(Q as text) from GameQ where Q >= x''",
                                    nullptr));
    const auto markAll = [&](sqlite3_stmt* stmt) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (text)
                Mark(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))));
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            bank.CheckResult(rc);
    };
    markAll(others.Get());
    std::vector<std::string> keys;
    keys.reserve(known_.size());
    for (const auto& [key, found] : known_)
        keys.push_back(key);
    for (const std::string& key : keys)
        for (const TextRange& range : RangesOf(key)) {
            sqlite3_stmt* stmt = range.high.empty() ? open.Get() : bounded.Get();
            sqlite3_bind_text(stmt, 1, range.low.data(), static_cast<int>(range.low.size()), SQLITE_STATIC);
            if (!range.high.empty())
                sqlite3_bind_text(stmt, 2, range.high.data(), static_cast<int>(range.high.size()), SQLITE_STATIC);
            markAll(stmt);
        }
    return true;
}

void KnownQuestions::ReadWholeBank(TMkSqlite& bank)
{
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

void KnownQuestions::Add(std::string_view question) { known_[Key(question)] = true; }

const std::string& KnownQuestions::Key(std::string_view question)
{
    GbkUpperAsciiInto(question, key_);
    return key_;
}

}  // namespace ql
