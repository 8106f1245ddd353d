// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11DesktopAccess.h"

#include "platform/qt/ScreenGrab.h"

namespace ql::qt {

X11DesktopAccess::X11DesktopAccess(QObject* parent) : DesktopAccess(parent)
{
    // Forwards hotkey_'s activation as the base class's hotkeyPressed signal, so listeners of
    // DesktopAccess hear the grabbed keys.
    connect(&hotkey_, &GlobalHotkey::activated, this, &DesktopAccess::hotkeyPressed);
}

// use is called with the picture before returning, which is why Grabbing() can always answer
// false.
void X11DesktopAccess::GrabRegion(const QRect& region, PictureUse use) { use(GrabScreenRegion(region)); }

QImage X11DesktopAccess::GrabScreenNow() { return GrabPrimaryScreen(); }

HotkeyResult X11DesktopAccess::SetHotkey(const QKeySequence& keys) { return hotkey_.Grab(keys); }

}  // namespace ql::qt
