// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace ql {

// How the query stage of one search ended.
struct SearchOutcome {
    enum class Failure {
        None,
        QueryFailed,  // running the SQL failed: the previous results stay listed
        RowFailed,    // reading a row failed: the rows read before it stay listed
    };
    Failure failure = Failure::None;
    std::string errorMessage;  // "查询发生错误" + the failure's message (UTF-8); empty for None
    uint32_t elapsedMs = 0;    // from before the preparation to after the stage (and its error report)
};

}  // namespace ql
