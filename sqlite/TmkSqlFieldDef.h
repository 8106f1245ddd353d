// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sqlite/TmkSqlFieldType.h"

#include <cstdint>
#include <string>

namespace ql {

class TMkSqlStmt;

// Description of one result column.
struct TmkSqlFieldDef {
    TMkSqlStmt* Stmt = nullptr;                           // the statement whose column this is
    std::string Name;                                     // as the engine names the column
    TmkSqlFieldType FieldType = TmkSqlFieldType::String;  // decides how values are read
    std::string DeclaredType;                             // declared type in ASCII lower case; empty for expressions
    int32_t Size = 0;                                     // the number in parentheses of a "char" type, else 0
};

}  // namespace ql
