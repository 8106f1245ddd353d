// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PortalDesktopAccess.h"

#include "platform/qt/PortalHotkey.h"
#include "platform/qt/PortalScreenshot.h"
#include "platform/qt/ScreenGrab.h"

#include <utility>

namespace ql::qt {

PortalDesktopAccess::PortalDesktopAccess(const QDBusConnection& bus, QString hotkeyPurpose, QObject* parent)
    : DesktopAccess(parent),
      bus_(bus),
      hotkeyPurpose_(std::move(hotkeyPurpose)),
      screenshot_(new PortalScreenshot(bus_, this))
{
    // use_ is taken out before the call, so a use that starts another GrabRegion keeps its new
    // use_. Each awaited picture reaches its use at most once.
    const auto hand = [this](const QImage& picture) {
        if (auto use = std::exchange(use_, {}))
            use(picture);
    };
    connect(screenshot_, &PortalScreenshot::taken, this,
            [this, hand](const QImage& screen) { hand(CropScreenPicture(screen, region_)); });
    // On failure the use still runs, with a null image, and LastGrabFailure tells why.
    connect(screenshot_, &PortalScreenshot::failed, this, [hand] { hand(QImage()); });
    // On cancel the use is dropped without ever being called.
    connect(screenshot_, &PortalScreenshot::cancelled, this, [this] { use_ = {}; });
}

PortalDesktopAccess::~PortalDesktopAccess() = default;

void PortalDesktopAccess::GrabRegion(const QRect& region, PictureUse use)
{
    // A request made while one is pending is dropped, not queued, and its use is never called.
    if (Grabbing())
        return;
    region_ = region;
    use_ = std::move(use);
    screenshot_->Take();
}

bool PortalDesktopAccess::Grabbing() const { return screenshot_->Pending(); }

DesktopAccess::GrabFailure PortalDesktopAccess::LastGrabFailure() const
{
    switch (screenshot_->LastFailure()) {
    case PortalScreenshot::Failure::Unreachable: return GrabFailure::PortalUnreachable;
    case PortalScreenshot::Failure::Refused: return GrabFailure::PortalRefused;
    case PortalScreenshot::Failure::UnusablePicture: return GrabFailure::PictureUnusable;
    }
    // Reached only for a value outside the listed failures.
    return GrabFailure::PortalUnreachable;
}

QImage PortalDesktopAccess::GrabScreenNow() { return GrabPrimaryScreen(); }

bool PortalDesktopAccess::DesktopBoundHotkey() const { return hotkey_ && hotkey_->Bound(); }

HotkeyResult PortalDesktopAccess::SetHotkey(const QKeySequence& keys)
{
    // hotkeyAsked_ is set on the first call even when the portal lacks shortcuts, so the portal is
    // asked at most once and later keys are ignored.
    if (!std::exchange(hotkeyAsked_, true) && PortalHotkey::Available()) {
        hotkey_ = new PortalHotkey(bus_, this);
        connect(hotkey_, &PortalHotkey::activated, this, &DesktopAccess::hotkeyPressed);
        hotkey_->Bind(hotkeyPurpose_, keys);
    }
    return HotkeyResult::Unavailable;
}

}  // namespace ql::qt
