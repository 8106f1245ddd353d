// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/PreviewRow.h"
#include "questionbank/ColumnCache.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ql {

class TMkSqlite;

// The duplicate test of a save. A question is known when the bank, or a row
// stored earlier in the same save, holds the same text with ASCII letters
// compared in either case, character by character on GBK boundaries; "%" and
// "_" are characters like any other. Only the questions of the rows are
// looked up in the bank, when the object is made: each in the bank's column
// cache (cacheDir) when it matches the bank, else through the engine's index
// on Q, as the few ranges of questions that can equal it (the bytes before
// its first letter, then that letter in either case). A bank without such an
// index is read whole once. Memory follows the preview and each test is one
// hash lookup. Made inside the save's transaction before it writes anything.
class KnownQuestions {
public:
    KnownQuestions(TMkSqlite& bank, const std::vector<PreviewRow>& rows,
                   const std::string& cacheDir = ColumnCacheDir());

    // For a question of the rows given to the constructor.
    bool Contains(std::string_view question);
    // Records that question is now in the bank.
    void Add(std::string_view question);

private:
    void Mark(std::string_view bankQuestion);
    const std::string& Key(std::string_view question);
    void LookUpInColumns(const CachedColumns& cached);
    bool LookUpInEngine(TMkSqlite& bank);
    void ReadWholeBank(TMkSqlite& bank);

    // Case-folded question -> whether the bank holds it.
    std::unordered_map<std::string, bool> known_;
    std::string key_;  // reused for folding, to not allocate per question
};

}  // namespace ql
