// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A desktop of the test's own in place of the X server or the portal: the
// screen is whatever the test's function draws, handed over at once, and
// the hotkey is taken (or refused) as the test says and pressed when it says.

#include "platform/qt/DesktopAccess.h"

#include <QImage>
#include <QKeySequence>
#include <QRect>

#include <functional>
#include <utility>
#include <vector>

namespace ql::test {

class FakeDesktop : public qt::DesktopAccess {
public:
    using Screen = std::function<QImage(const QRect& region)>;

    // No screen at all (every grab null) unless one is given.
    explicit FakeDesktop(Screen screen = {}) : screen_(std::move(screen)) { }

    void SetScreen(Screen screen) { screen_ = std::move(screen); }

    void GrabRegion(const QRect& region, PictureUse use) override
    {
        regions.push_back(region);
        use(screen_ ? screen_(region) : QImage());
    }
    bool Grabbing() const override { return false; }
    bool GrabsUnseen() const override { return grabsUnseen; }
    QImage GrabScreenNow() override
    {
        ++screenGrabs;
        return screen_ ? screen_(QRect()) : QImage();
    }
    qt::HotkeyResult SetHotkey(const QKeySequence& keys) override
    {
        hotkeys.push_back(keys);
        return hotkeyResult;
    }

    // The player pressed the desktop-wide key.
    void PressHotkey() { emit hotkeyPressed(); }

    qt::HotkeyResult hotkeyResult = qt::HotkeyResult::Grabbed;  // what SetHotkey answers
    bool grabsUnseen = true;                                    // as on X11
    std::vector<QRect> regions;                                 // asked by GrabRegion, in order
    int screenGrabs = 0;                                        // GrabScreenNow calls
    std::vector<QKeySequence> hotkeys;                          // asked by SetHotkey, in order

private:
    Screen screen_;
};

}  // namespace ql::test
