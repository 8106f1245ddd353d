// SPDX-License-Identifier: GPL-3.0-or-later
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
//    Bytes()[Offsets()[i] .. Offsets()[i + 1]), GBK exactly as the engine hands out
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
// The offsets may come from a file: a row whose offsets fall or leave the
// column's bytes reads as empty, so no row reaches outside them whatever the
// file holds.
class ColumnText {
public:
    ColumnText() = default;
    ColumnText(const char* bytes, size_t size, const uint32_t* offsets, const uint8_t* nulls, uint8_t nullBit,
               size_t rows)
        : bytes_(bytes), size_(size), offsets_(offsets), nulls_(nulls), nullBit_(nullBit), rows_(rows)
    { }

    size_t RowCount() const { return rows_; }
    const char* Bytes() const { return bytes_; }
    size_t Size() const { return size_; }
    const uint32_t* Offsets() const { return offsets_; }
    // Row i (< RowCount()); empty when its offsets do not hold.
    std::string_view Row(size_t row) const
    {
        const uint32_t begin = offsets_[row], end = offsets_[row + 1];
        if (begin > end || end > size_)
            return {};
        return {bytes_ + begin, static_cast<size_t>(end - begin)};
    }
    bool IsNull(size_t row) const { return (nulls_[row] & nullBit_) != 0; }

private:
    const char* bytes_ = nullptr;
    size_t size_ = 0;
    const uint32_t* offsets_ = nullptr;
    const uint8_t* nulls_ = nullptr;
    uint8_t nullBit_ = 0;
    size_t rows_ = 0;
};

class QuestionColumns {
public:
    // Bits of a row's flags: NULL, and the storage class of a value that is
    // no text (its text form is kept), which the engine orders apart: NULL,
    // then numbers, then texts, then blobs.
    static constexpr uint8_t NullQuestion = 1;
    static constexpr uint8_t NullSpell = 2;
    static constexpr uint8_t NumberQuestion = 4;
    static constexpr uint8_t NumberSpell = 8;
    static constexpr uint8_t BlobQuestion = 16;
    static constexpr uint8_t BlobSpell = 32;
    static constexpr uint8_t NotTextMask = 0x3F;

    // The parts of the columns as they lie in memory; owner keeps them alive.
    struct Parts {
        size_t rows = 0;
        const char* questionBytes = nullptr;
        size_t questionSize = 0;
        const uint32_t* questionOffsets = nullptr;  // rows + 1
        const char* spellBytes = nullptr;
        size_t spellSize = 0;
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
    uint8_t Flags(size_t row) const { return parts_.nullFlags[row]; }
    const Parts& RawParts() const { return parts_; }

private:
    Parts parts_;
    ColumnText questions_;
    ColumnText spells_;
};

// Rows gathered one by one into memory of their own, then frozen into
// QuestionColumns. Nothing when a column would outgrow the 4 GiB its offsets
// can address.
class ColumnsBuilder {
public:
    ColumnsBuilder();
    void Reserve(size_t rows, size_t questionBytes, size_t spellBytes);
    // False when the bytes no longer fit the offsets.
    bool Append(std::string_view question, std::string_view spell, uint8_t flags, int64_t rowId);
    // Row i of columns, as it stands.
    bool AppendRow(const QuestionColumns& columns, size_t row);
    size_t RowCount() const;
    std::shared_ptr<const QuestionColumns> Finish();

private:
    struct Storage;
    std::shared_ptr<Storage> storage_;
};

// The flags of one value as the engine hands it out (the storage class).
uint8_t ValueFlags(int storageClass, bool question);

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
// expected (say, the sizes of the cache being replaced) sizes the memory up
// front, so that it does not grow by doubling.
struct ColumnSizes {
    size_t rows = 0, questionBytes = 0, spellBytes = 0;
};
std::shared_ptr<const QuestionColumns> ReadQuestionColumns(TMkSqlite& bank, const std::string& order,
                                                           const std::atomic<bool>* stop = nullptr,
                                                           const ColumnSizes& expected = {});

}  // namespace ql
