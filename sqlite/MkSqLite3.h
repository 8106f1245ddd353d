// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The SQLite access layer: the database object TMkSqlite and the statements
// and result sets it hands out through IMkSqlStmt. The engine itself is bound
// at run time (sqlite/MkSqLite3Api.h); this header does not expose it.
#include "sqlite/EMkSqlError.h"
#include "sqlite/EVariantError.h"
#include "sqlite/IMkSqlStmt.h"
#include "sqlite/SqlDateTime.h"
#include "sqlite/SqlVariant.h"
#include "sqlite/TMkSqlParam.h"
#include "sqlite/TMkSqlStmt.h"
#include "sqlite/TMkSqlTransaction.h"
#include "sqlite/TMkSqlite.h"
#include "sqlite/TmkSqlFieldDef.h"
#include "sqlite/TmkSqlFieldType.h"
