// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/KnownQuestions.h"

#include "platform/GbkChar.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqliteStatement.h"

#include <algorithm>
#include <functional>

namespace ql {
namespace {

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
    FoldRows(rows);
    if (keyBegin_.size() > 1) {
        // The questions in memory already (as the window keeps them for its
        // search) spare the engine.
        const auto cached = MapMatchingColumns(bank, cacheDir);
        LookUp(bank, cached.get());
    }
}

KnownQuestions::KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows, const CachedColumns* columns)
{
    FoldRows(rows);
    if (keyBegin_.size() > 1)
        LookUp(bank, columns);
}

void KnownQuestions::FoldRows(const std::vector<PreviewRow>& rows)
{
    size_t capacity = 16;
    while (capacity < 2 * rows.size())
        capacity *= 2;
    table_.assign(capacity, NoSlot);
    slotOfRow_.reserve(rows.size());
    keyBegin_.reserve(rows.size() + 1);
    keyBegin_.push_back(0);
    for (const PreviewRow& row : rows) {
        GbkUpperAsciiInto(row.question, folded_);
        size_t at = std::hash<std::string_view>{}(folded_) & (table_.size() - 1);
        while (table_[at] != NoSlot && KeyOf(table_[at]) != folded_)
            at = (at + 1) & (table_.size() - 1);
        if (table_[at] == NoSlot) {
            table_[at] = static_cast<uint32_t>(keyBegin_.size() - 1);
            keys_ += folded_;
            keyBegin_.push_back(keys_.size());
        }
        slotOfRow_.push_back(table_[at]);
    }
    known_.assign(keyBegin_.size() - 1, 0);
}

void KnownQuestions::LookUp(TMkSqlite& bank, const CachedColumns* columns)
{
    if (columns)
        LookUpInColumns(*columns);
    else if (!LookUpInEngine(bank))
        ReadWholeBank(bank);
}

std::string_view KnownQuestions::KeyOf(uint32_t slot) const
{
    return std::string_view(keys_).substr(keyBegin_[slot], keyBegin_[slot + 1] - keyBegin_[slot]);
}

uint32_t KnownQuestions::Find(std::string_view key) const
{
    for (size_t at = std::hash<std::string_view>{}(key) & (table_.size() - 1); table_[at] != NoSlot;
         at = (at + 1) & (table_.size() - 1))
        if (KeyOf(table_[at]) == key)
            return table_[at];
    return NoSlot;
}

void KnownQuestions::Mark(std::string_view bankQuestion)
{
    GbkUpperAsciiInto(bankQuestion, folded_);
    if (const uint32_t slot = Find(folded_); slot != NoSlot)
        known_[slot] = 1;
}

// The ranges of texts that can equal each question: its bytes before its
// first letter (a character of its own) and that letter in either case, or
// the question alone when it has no letter. Their bytes go into bytes.
std::vector<KnownQuestions::TextRange> KnownQuestions::Ranges(std::string& bytes) const
{
    struct Bounds {
        size_t low, lowSize, high, highSize;
    };
    std::vector<Bounds> bounds;
    bounds.reserve(2 * known_.size());
    bytes.clear();
    bytes.reserve(4 * keys_.size() + 4 * known_.size());
    const auto add = [&](std::string_view prefix, std::string_view lowEnd, std::string_view highEnd) {
        Bounds b{bytes.size(), prefix.size() + lowEnd.size(), 0, 0};
        bytes.append(prefix).append(lowEnd);
        b.high = bytes.size();
        b.highSize = prefix.size() + highEnd.size();
        bytes.append(prefix).append(highEnd);
        bounds.push_back(b);
    };
    for (uint32_t slot = 0; slot < known_.size(); ++slot) {
        const std::string_view key = KeyOf(slot);
        size_t letter = key.size();
        for (size_t i = 0; i < key.size();) {
            const size_t length = GbkCharLength(key, i);
            if (length == 1 && key[i] >= 'A' && key[i] <= 'Z') {
                letter = i;
                break;
            }
            i += length;
        }
        if (letter == key.size()) {
            add(key, {}, std::string_view("\0", 1));
            continue;
        }
        // Every text that starts with the prefix and the letter, and nothing after.
        for (const char c : {key[letter], static_cast<char>(key[letter] + ('a' - 'A'))}) {
            const char next = static_cast<char>(c + 1);
            add(key.substr(0, letter), std::string_view(&c, 1), std::string_view(&next, 1));
        }
    }
    std::vector<TextRange> ranges;
    ranges.reserve(bounds.size());
    for (const Bounds& b : bounds)
        ranges.push_back(
            {std::string_view(bytes).substr(b.low, b.lowSize), std::string_view(bytes).substr(b.high, b.highSize)});
    return ranges;
}

void KnownQuestions::LookUpInColumns(const CachedColumns& cached)
{
    std::vector<const QuestionColumns*> parts = {cached.columns.get()};
    if (cached.DeltaRows())
        parts.push_back(cached.delta.get());
    // The ranges in order, so that one search after the other walks the same
    // pages of the columns rather than all of them at random.
    std::string bytes;
    std::vector<TextRange> ranges = Ranges(bytes);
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
                if (q >= range.high)
                    break;
                Mark(q);
            }
        }
    }
}

bool KnownQuestions::LookUpInEngine(TMkSqlite& bank)
{
    using namespace sqlite3api;
    SqliteStatement bounded, others;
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
    std::string bytes;
    for (const TextRange& range : Ranges(bytes)) {
        sqlite3_stmt* stmt = bounded.Get();
        sqlite3_bind_text(stmt, 1, range.low.data(), static_cast<int>(range.low.size()), SQLITE_STATIC);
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

}  // namespace ql
