#pragma once

// The question text and the spell code of every row of a bank, held in memory
// in the order the keyword search walks the bank (the order of its index on
// Q), with each row's rowid. Searches that would otherwise step the engine
// through every row (the keyword search, the import's duplicate test, the
// screen reader's matching) scan these bytes instead.
//
// Interface for users of the text:
//  - RowCount() rows, numbered 0.. in index order: by Q, then (when the
//    index carries it) spell, then rowid, as the engine's search lists them;
//  - Questions() and Spells() give each column as one block of bytes
//    (Bytes()) with RowCount() + 1 offsets: row i is
//    Bytes()[Offset(i) .. Offset(i + 1)), GBK exactly as the engine hands out
//    the value as text; Row(i) gives it as a string_view;
//  - IsNull(i) tells a NULL value (kept as an empty row) from an empty text;
//  - RowId(i) is the row's rowid, to read its other columns from the bank.
// The object never changes once made and may be shared across threads. Its
// bytes live either in memory of its own or in a mapped cache file
// (ColumnCache), whichever made it keeps them alive.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TMkSqlite;

// One column of the rows: their bytes back to back, and where each begins.
class ColumnText {
public:
    ColumnText() = default;
    ColumnText(const char* bytes, const uint32_t* offsets, const uint8_t* nulls, uint8_t nullBit, size_t rows)
        : bytes_(bytes), offsets_(offsets), nulls_(nulls), nullBit_(nullBit), rows_(rows)
    {
    }

    size_t RowCount() const { return rows_; }
    const char* Bytes() const { return bytes_; }
    size_t Size() const { return rows_ ? offsets_[rows_] : 0; }
    uint32_t Offset(size_t row) const { return offsets_[row]; }
    const uint32_t* Offsets() const { return offsets_; }
    std::string_view Row(size_t row) const
    {
        return {bytes_ + offsets_[row], static_cast<size_t>(offsets_[row + 1] - offsets_[row])};
    }
    bool IsNull(size_t row) const { return (nulls_[row] & nullBit_) != 0; }

private:
    const char* bytes_ = nullptr;
    const uint32_t* offsets_ = nullptr;
    const uint8_t* nulls_ = nullptr;
    uint8_t nullBit_ = 0;
    size_t rows_ = 0;
};

class QuestionColumns {
public:
    // Bits of a row's null flags.
    static constexpr uint8_t NullQuestion = 1;
    static constexpr uint8_t NullSpell = 2;

    // The parts of the columns as they lie in memory; owner keeps them alive.
    struct Parts {
        size_t rows = 0;
        const char* questionBytes = nullptr;
        const uint32_t* questionOffsets = nullptr;  // rows + 1
        const char* spellBytes = nullptr;
        const uint32_t* spellOffsets = nullptr;  // rows + 1
        const int64_t* rowIds = nullptr;         // rows
        const uint8_t* nullFlags = nullptr;      // rows
        std::shared_ptr<const void> owner;
    };
    explicit QuestionColumns(Parts parts);

    size_t RowCount() const { return parts_.rows; }
    const ColumnText& Questions() const { return questions_; }
    const ColumnText& Spells() const { return spells_; }
    std::string_view Question(size_t row) const { return questions_.Row(row); }
    std::string_view Spell(size_t row) const { return spells_.Row(row); }
    int64_t RowId(size_t row) const { return parts_.rowIds[row]; }
    const Parts& RawParts() const { return parts_; }

private:
    Parts parts_;
    ColumnText questions_;
    ColumnText spells_;
};

// The ORDER BY that lists GameQ's rows in the order of the keyword search,
// found from the engine's own plan for that search: "Q, spell, rowid" or
// "Q, rowid" when the search walks an index on (Q, spell) or on Q alone.
// Nothing when the search sorts instead (no such index) or walks an index
// whose order cannot be told (other columns, collations, expressions): the
// order of equal questions is then the engine's own, and only the engine's
// search gives it.
std::optional<std::string> SearchOrderOf(TMkSqlite& bank);

// Reads Q, spell and rowid of every row of GameQ in the order given (from
// SearchOrderOf), as the engine converts the values to text. Throws the
// database's error; returns nothing when stop becomes true on the way, or
// when a column would outgrow the 4 GiB its offsets can address.
std::shared_ptr<const QuestionColumns> ReadQuestionColumns(TMkSqlite& bank, const std::string& order,
                                                          const std::atomic<bool>* stop = nullptr);

}  // namespace ql
