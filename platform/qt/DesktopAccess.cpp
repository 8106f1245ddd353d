// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopAccess.h"

#include "platform/qt/PortalDesktopAccess.h"
#include "platform/qt/PortalScreenshot.h"
#include "platform/qt/X11DesktopAccess.h"

namespace ql::qt {

// OnWayland alone decides: the portal variant speaks over the session D-Bus, and every other case,
// offscreen included, gets the X11 variant.
std::unique_ptr<DesktopAccess> ChooseDesktopAccess(const QString& hotkeyPurpose)
{
    if (PortalScreenshot::OnWayland())
        return std::make_unique<PortalDesktopAccess>(QDBusConnection::sessionBus(), hotkeyPurpose);
    return std::make_unique<X11DesktopAccess>();
}

}  // namespace ql::qt
