// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SessionBusWarmUp.h"

#include <QDBusConnection>

namespace ql::qt {

// Qt keeps the connection (or the failure to make it) for the process; the
// parts that ask later get it at once.
SessionBusWarmUp::SessionBusWarmUp() : thread_([] { (void)QDBusConnection::sessionBus(); }) { }

SessionBusWarmUp::~SessionBusWarmUp() { thread_.join(); }

}  // namespace ql::qt
