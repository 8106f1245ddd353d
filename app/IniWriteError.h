// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace ql {

// A settings file that cannot be written: "Unable to write to <file name>".
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ql
