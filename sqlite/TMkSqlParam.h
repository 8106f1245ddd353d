// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/SqlVariant.h"
#include "sqlite/TmkSqlFieldType.h"

#include <string>
#include <vector>

namespace ql {

// A query parameter. Name is used only by binding by name and is written as
// the engine writes it, prefix included (":id", "@name", "?1").
struct TMkSqlParam {
    std::string Name;
    TmkSqlFieldType DataType = TmkSqlFieldType::Unknown;
    SqlVariant Value;
    bool NullFlag = false;

    // Null when flagged or when the value is null or empty.
    bool IsNull() const { return NullFlag || VarIsNull(Value) || VarIsEmpty(Value); }
};

using TMkSqlParamList = std::vector<TMkSqlParam>;

}  // namespace ql
