#pragma once

#include "platform/TickCount.h"

#include <cstdint>

namespace ql {

// Repeats an engine call while it answers busy (5) or locked (6):
// statementTimeout 0 = one attempt, > 0 = retry for that many milliseconds,
// < 0 = until the engine stops answering busy or locked. The only pause
// between attempts is the engine's own busy wait inside each call.
template <class EngineCall>
int RunUnderBusyRule(int32_t statementTimeout, EngineCall call)
{
    const uint32_t deadline =
        statementTimeout > 0 ? TickCount() + static_cast<uint32_t>(statementTimeout) : 0;
    int result = 0;
    do {
        result = call();
    } while ((result == 5 || result == 6) && statementTimeout != 0 &&
             (statementTimeout < 0 || static_cast<int32_t>(deadline - TickCount()) > 0));
    return result;
}

}  // namespace ql
