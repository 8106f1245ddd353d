// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keyword search's WHERE clause run over QuestionColumns instead of the
// engine: the same GBK LIKE on the same text in the same order, so the same
// rows come out, at the speed of a scan of the bytes.

#include "questionbank/ColumnIndex.h"
#include "questionbank/QuestionColumns.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace ql {

// Rows (indexes into column, in its order) whose text matches the LIKE
// pattern, at most limit of them. A NULL row matches nothing, as LIKE gives
// NULL for it. The rows are found by a scan for the longest run of the
// pattern without wildcards (16 starts at a time sifted by its first and last
// bytes, then the whole run compared, letters in either case), and each row
// holding it is then tested with GbkLikeMatch; a pattern of wildcards alone
// tests every row.
std::vector<size_t> FindMatchingRows(const ColumnText& column, std::string_view likePattern, size_t limit);

// The same through the column's index (ColumnIndex.h) where it can narrow the
// pattern, else as above; the same rows either way.
std::vector<size_t> FindMatchingRows(const ColumnText& column, const ColumnIndex& index, std::string_view likePattern,
                                     size_t limit);

}  // namespace ql
