// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a program may take from the desktop, the part that differs between an
// X server and a Wayland desktop: a picture of the screen or of a region of
// it, and a key combination for the whole desktop. On X11 the program does
// both itself, at once; on Wayland it asks the desktop portal, which answers
// later, may ask the player first and binds keys as the desktop sees fit.
// Chosen once at start (ChooseDesktopAccess); tests put a fake in its place.

#include <QImage>
#include <QKeySequence>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace ql::qt {

// How taking a desktop-wide key went. Grabbed: it is held (an empty key
// sequence holds none). Unavailable: the desktop lets no program take keys
// itself. UnknownKey: no key of the keyboard makes it. Taken: another
// program holds it.
enum class HotkeyResult { Grabbed, Unavailable, UnknownKey, Taken };

class DesktopAccess : public QObject {
    Q_OBJECT

public:
    using PictureUse = std::function<void(const QImage& picture)>;

    using QObject::QObject;

    // Hands use the picture of region (screen pixels; the whole primary
    // screen for a null region) as 24-bit RGB, or a null image when the
    // screen could not be read: at once, or later where the desktop answers
    // later. Not called at all when the player said no to the desktop's
    // question. Nothing happens while an earlier grab is awaited (Grabbing).
    virtual void GrabRegion(const QRect& region, PictureUse use) = 0;
    virtual bool Grabbing() const = 0;
    // Why the last grab handed over a null picture.
    enum class GrabFailure { NoScreen, PortalUnreachable, PortalRefused, PictureUnusable };
    virtual GrabFailure LastGrabFailure() const { return GrabFailure::NoScreen; }

    // True when the program takes the picture itself, at once and unseen by
    // the player, so it may look several times a second (X11); false where
    // each look is a request to the desktop (the portal).
    virtual bool GrabsUnseen() const = 0;

    // The whole primary screen now, for the screenshot of a search that
    // found nothing: the program's own grab on every desktop, a null image
    // where that is refused.
    virtual QImage GrabScreenNow() = 0;

    // Takes keys as the desktop-wide key (releasing the one held before);
    // hotkeyPressed follows each press. An empty sequence releases only.
    virtual HotkeyResult SetHotkey(const QKeySequence& keys) = 0;
    // True where the desktop itself confirmed a binding of the key (the
    // portal's global shortcuts); the program's own grab says so in SetHotkey.
    virtual bool DesktopBoundHotkey() const { return false; }

signals:
    void hotkeyPressed();
};

// The desktop the program runs on: the portal's on a Wayland session, the
// program's own grabs everywhere else (X11; the offscreen platform, where no
// key can be taken). hotkeyPurpose is what a desktop that binds the key
// itself shows beside it.
std::unique_ptr<DesktopAccess> ChooseDesktopAccess(const QString& hotkeyPurpose);

}  // namespace ql::qt
