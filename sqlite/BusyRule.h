// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TickCount.h"

#include <cstdint>

namespace ql {

inline constexpr int kEngineBusy = 5;  // SQLITE_BUSY

// Repeats an engine call while it answers busy (5) after the engine waited
// for the lock in vain (engineWaits, the count of busy-handler calls, moved).
// statementTimeout 0 = one attempt, > 0 = retry for that many milliseconds,
// < 0 = until the other side lets go. The only pause between attempts is the
// engine's own busy wait inside each call.
//
// Two answers are never retried, because waiting cannot clear them: busy
// without a wait (the engine saw that waiting would deadlock: this connection
// holds a read lock and wants to write while another one, holding the write
// lock, waits for that read lock to go), and locked (6: the connection stands
// in its own way, e.g. a table dropped while one of its statements is open).
template <class EngineCall>
int RunUnderBusyRule(int32_t statementTimeout, const uint64_t& engineWaits, EngineCall call)
{
    const uint32_t deadline = statementTimeout > 0 ? TickCount() + static_cast<uint32_t>(statementTimeout) : 0;
    int result = 0;
    bool waited = false;
    do {
        const uint64_t waitsBefore = engineWaits;
        result = call();
        waited = engineWaits != waitsBefore;
    } while (result == kEngineBusy && waited && statementTimeout != 0 &&
             (statementTimeout < 0 || static_cast<int32_t>(deadline - TickCount()) > 0));
    return result;
}

}  // namespace ql
