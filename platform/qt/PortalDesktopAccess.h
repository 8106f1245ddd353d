// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop on Wayland, where a program may neither read the screen nor
// take keys itself: the screen comes from the portal's Screenshot call, the
// key from its global shortcuts where the desktop offers them. The
// screenshot of a search that found nothing is still the program's own grab.

#include "platform/qt/DesktopAccess.h"

#include <QDBusConnection>
#include <QString>

namespace ql::qt {

class PortalHotkey;
class PortalScreenshot;

class PortalDesktopAccess : public DesktopAccess {
    Q_OBJECT

public:
    // Asks the portal on bus (the session bus in the program, a private one
    // in tests); hotkeyPurpose is what the desktop shows beside the key.
    PortalDesktopAccess(const QDBusConnection& bus, QString hotkeyPurpose, QObject* parent = nullptr);
    ~PortalDesktopAccess() override;

    void GrabRegion(const QRect& region, PictureUse use) override;
    bool Grabbing() const override;
    GrabFailure LastGrabFailure() const override;
    bool GrabsUnseen() const override { return false; }
    QImage GrabScreenNow() override;
    // The desktop binds the key and may choose another, so the program never
    // holds it: Unavailable always. The first call asks the portal (when it
    // has global shortcuts) for the key; later calls leave that binding be.
    HotkeyResult SetHotkey(const QKeySequence& keys) override;
    bool DesktopBoundHotkey() const override;

private:
    QDBusConnection bus_;
    const QString hotkeyPurpose_;
    PortalScreenshot* screenshot_;
    bool hotkeyAsked_ = false;
    PortalHotkey* hotkey_ = nullptr;  // asked on the first SetHotkey
    QRect region_;                    // what the awaited picture is cut to
    PictureUse use_;                  // what the awaited picture is for
};

}  // namespace ql::qt
