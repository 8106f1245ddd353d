// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop where the program reads the screen and takes keys itself: an X
// server (and any platform that is not Wayland, where the grab of keys then
// says Unavailable).

#include "platform/qt/DesktopAccess.h"
#include "platform/qt/GlobalHotkey.h"

namespace ql::qt {

class X11DesktopAccess : public DesktopAccess {
    Q_OBJECT

public:
    explicit X11DesktopAccess(QObject* parent = nullptr);

    void GrabRegion(const QRect& region, PictureUse use) override;  // at once
    bool Grabbing() const override { return false; }
    bool GrabsUnseen() const override { return true; }
    QImage GrabScreenNow() override;
    HotkeyResult SetHotkey(const QKeySequence& keys) override;

private:
    GlobalHotkey hotkey_;
};

}  // namespace ql::qt
