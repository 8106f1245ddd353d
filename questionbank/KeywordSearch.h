#pragma once

// The keyword search over an open bank, shared by the main window and qlq.
// The object keeps what the window shows between searches: the last result
// set and the listed hits.

#include "questionbank/KeywordSql.h"
#include "questionbank/SearchHit.h"
#include "questionbank/SearchOutcome.h"
#include "sqlite/MkSqLite3.h"

#include <functional>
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

private:
    void ReadRows();

    TMkSqlite& bank_;
    IMkSqlStmtPtr stmt_search_;
    std::vector<SearchHit> hits_;
};

}  // namespace ql
