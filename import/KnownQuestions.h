// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/PreviewRow.h"
#include "questionbank/ColumnCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TMkSqlite;

// The duplicate test of a save. A question is known when the bank, or a row
// stored earlier in the same save, holds the same text with ASCII letters
// compared in either case, character by character on GBK boundaries; "%" and
// "_" are characters like any other. Only the questions of the rows are
// looked up in the bank, when the object is made: each in the bank's column
// cache when it matches the bank, else through the engine's index on Q, as
// the few ranges of questions that can equal it (the bytes before its first
// letter, then that letter in either case). A bank without such an index is
// read whole once. Made inside the save's transaction before it writes
// anything. The distinct questions are folded once, into one block of
// memory; a test or an addition by row number is an array look-up.
class KnownQuestions {
public:
    // Looks the questions up in the column cache under cacheDir when it
    // matches the bank, else through the engine.
    KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows,
                   const std::string& cacheDir = ColumnCacheDir());
    // Looks them up in columns, which the caller found matching the bank in
    // this transaction (MapMatchingColumns); through the engine when null.
    KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows, const CachedColumns* columns);

    // Whether the question of rows[row] (the rows given to the constructor)
    // is known.
    bool Contains(size_t row) const { return known_[slotOfRow_[row]] != 0; }
    // Records that the question of rows[row] is now in the bank.
    void Add(size_t row) { known_[slotOfRow_[row]] = 1; }

private:
    // A range of texts [low, high) that can equal a question.
    struct TextRange {
        std::string_view low, high;
    };

    static constexpr uint32_t NoSlot = UINT32_MAX;

    void FoldRows(const std::vector<PreviewRow>& rows);
    void LookUp(TMkSqlite& bank, const CachedColumns* columns);
    std::string_view KeyOf(uint32_t slot) const;
    uint32_t Find(std::string_view key) const;
    void Mark(std::string_view bankQuestion);
    std::vector<TextRange> Ranges(std::string& bytes) const;
    void LookUpInColumns(const CachedColumns& cached);
    bool LookUpInEngine(TMkSqlite& bank);
    void ReadWholeBank(TMkSqlite& bank);

    std::string keys_;                 // each distinct question case-folded, back to back
    std::vector<size_t> keyBegin_;     // where each one's bytes begin, and one past the last
    std::vector<uint32_t> slotOfRow_;  // row -> its question's number
    std::vector<uint8_t> known_;       // question number -> whether the bank holds it
    std::vector<uint32_t> table_;      // open addressing by the key's hash: question number, or NoSlot
    std::string folded_;               // reused for folding, to not allocate per question
};

}  // namespace ql
