// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The order the keyword search lists rows in, worked out on QuestionColumns
// without the engine: to put rows added since the cache was made (the delta)
// among the cached ones, and to merge the two. The engine orders the values of
// an index column by storage class first (NULL, numbers, texts, blobs), texts
// and blobs by their bytes (the BINARY collation), then by the rowid.

#include "questionbank/QuestionColumns.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class RowOrder : uint32_t {
    QuestionRowId = 1,       // an index on Q alone
    QuestionSpellRowId = 2,  // an index on (Q, spell)
};

// From the ORDER BY that SearchOrderOf gives.
std::optional<RowOrder> RowOrderOf(std::string_view orderBy);

// Whether rows holding only texts and NULLs can be put in order here; a
// number's order is the engine's alone (its text form does not tell it).
inline bool OrderableRow(uint8_t flags)
{
    return (flags & (QuestionColumns::NumberQuestion | QuestionColumns::NumberSpell | QuestionColumns::BlobQuestion |
                     QuestionColumns::BlobSpell)) == 0;
}

// <0, 0 or >0 as row a of x comes before, with or after row b of y. At least
// one of the two rows must be OrderableRow.
int CompareRows(const QuestionColumns& x, size_t a, const QuestionColumns& y, size_t b, RowOrder order);

// The rows of columns (all OrderableRow) in order.
std::shared_ptr<const QuestionColumns> SortRows(const QuestionColumns& columns, RowOrder order);

// The rows of a (in order) and of b (in order, all OrderableRow) in one order.
// Nothing when a column would outgrow its offsets.
std::shared_ptr<const QuestionColumns> MergeRows(const QuestionColumns& a, const QuestionColumns& b, RowOrder order);

// A digest of the rows whatever their order (a sum of one hash per row of its
// rowid, flags, question and spell), to tell whether a bank still holds them.
uint64_t RowHash(int64_t rowId, uint8_t flags, std::string_view question, std::string_view spell);
uint64_t RowsDigest(const QuestionColumns& columns);

}  // namespace ql
