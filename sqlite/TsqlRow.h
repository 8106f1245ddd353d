#pragma once

#include "sqlite/SqlVariant.h"

#include <cstdint>
#include <vector>

namespace ql {

// One buffered result row: a value and the engine storage class (1 integer,
// 2 float, 3 text, 4 blob, 5 null) per column, as read when it was fetched.
struct TsqlRow {
    std::vector<SqlVariant> Values;
    std::vector<int32_t> Types;
};

}  // namespace ql
