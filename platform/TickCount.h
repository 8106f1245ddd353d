// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace ql {

// Milliseconds of a monotonic clock, truncated to 32 bits: it wraps about
// every 49.7 days, so elapsed times are computed with unsigned subtraction
// and deadlines compared as signed 32-bit differences.
uint32_t TickCount();

}  // namespace ql
