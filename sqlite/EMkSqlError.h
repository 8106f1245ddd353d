// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace ql {

// A failure of the SQLite layer; it carries its message only.
class EMkSqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ql
