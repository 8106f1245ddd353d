// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace ql {

// The JPEG encoder refused the picture; the message is the encoder's own.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ql
