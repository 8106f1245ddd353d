// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace ql {

// The bank file cannot be used as asked (missing, a directory, already there
// when a new one is to be made); the message names the path.
class EBankError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ql
