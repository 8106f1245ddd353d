// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keyword search over an open bank, shared by the main window and qlq.
// The object keeps what the window shows between searches: the last result
// set and the listed hits.

#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSql.h"
#include "questionbank/SearchHit.h"
#include "questionbank/SearchOutcome.h"
#include "sqlite/MkSqLite3.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class KeywordSearch {
public:
    // Shows a failure's text while the search is still timed, as the error
    // box of the window does.
    using ErrorReporter = std::function<void(const std::string& errorMessage)>;

    explicit KeywordSearch(TMkSqlite& bank);

    // One search for a GBK keyword in a mode: prepares it, runs the query and
    // lists the rows with their deciphered answers. When the query fails,
    // Hits() and ResultSet() keep the previous search's; when a row fails, the
    // rows before it stay listed. Failures are reported, never thrown.
    SearchOutcome Run(std::string_view keyword, SearchMode mode, const ErrorReporter& reportError = {});

    // The listed results, in row order (at most 24).
    const std::vector<SearchHit>& Hits() const { return hits_; }

    // The result set of the last search whose query ran (already read to its end).
    const IMkSqlStmtPtr& ResultSet() const { return stmt_search_; }

    // Columns of this bank to search instead of stepping the engine through
    // its rows; the rows found are then read by rowid, so the result set and
    // the hits are the engine's own. Used only while they match the bank:
    // when it changed, the search first looks for a delta an import left in
    // cacheDir (then searches the cache with it, and calls onChange so that
    // the delta can be merged); failing that it drops the columns, calls
    // onChange (say, to bring them up to date) and asks the engine, as every
    // search without columns does. Columns marked Outdated (being made again
    // after a change they do not show) are searched as they are meanwhile.
    // Also the engine's while the connection is inside a transaction of its
    // own, whose writes no stamp shows.
    void UseColumns(std::shared_ptr<const CachedColumns> columns, std::function<void()> onChange = {},
                    std::string cacheDir = ColumnCacheDir());
    bool HasColumns() const { return columns_ != nullptr; }
    const std::shared_ptr<const CachedColumns>& Columns() const { return columns_; }

private:
    void ReadRows();
    // The query stage through the columns; false when they do not match the
    // bank now and the engine must answer instead.
    bool RunOnColumns(const std::string& preparedKeyword, SearchMode mode, SearchOutcome& outcome);
    void RunQuery(const std::string& sql, SearchOutcome& outcome);

    TMkSqlite& bank_;
    std::shared_ptr<const CachedColumns> columns_;
    std::function<void()> onChange_;
    std::string cacheDir_;
    IMkSqlStmtPtr stmt_search_;
    std::vector<SearchHit> hits_;
};

}  // namespace ql
