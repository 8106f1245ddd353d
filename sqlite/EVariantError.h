// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace ql {

// A field value that cannot be converted to the kind asked for, e.g.
// "Could not convert variant of type (Null) into type (String)".
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ql
