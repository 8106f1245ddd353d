// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TickCount.h"

#include <chrono>

namespace ql {

uint32_t TickCount()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The cast keeps the count modulo 2^32: 4294967396 ms becomes 100.
    return static_cast<uint32_t>(ms);
}

}  // namespace ql
