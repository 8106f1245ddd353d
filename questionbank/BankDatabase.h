// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way into a question bank file. Start-up, qlq, the import, the tests
// and the benchmarks all open banks through OpenBank, so every connection gets
// the GBK-aware like() that the keyword search depends on.

#include "questionbank/EBankError.h"
#include "sqlite/MkSqLite3.h"

#include <memory>
#include <string>

namespace ql {

// Opens the existing bank at path (UTF-8) and registers the GBK-aware like()
// on its connection. Throws EBankError when path does not exist or is not a
// regular file (the engine would silently create a new empty database), and
// the database's "%d:%s" error when the file cannot be opened or is not a
// database at all.
std::unique_ptr<TMkSqlite> OpenBank(const std::string& path);

// Makes a new, empty bank at path: the tables GameQ and ImportFlag (one row,
// Flag 0) and the index on Q. Refuses with EBankError when anything exists
// at path already; a failure half way removes the file again. Returns the
// new bank opened as by OpenBank.
std::unique_ptr<TMkSqlite> CreateBank(const std::string& path);

}  // namespace ql
