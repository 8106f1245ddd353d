// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A key combination for the whole desktop: pressed in any program, it
// reaches this one. On X11 through a passive key grab on the root window;
// elsewhere (Wayland) Grab says no and the caller offers its menu instead.

#include "platform/qt/DesktopAccess.h"

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>

#include <cstdint>
#include <vector>

namespace ql::qt {

class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotkey(QObject* parent = nullptr);
    ~GlobalHotkey() override;

    // True when the platform lets a program take keys for the whole desktop (X11).
    static bool Available();
    // True when the grab knows the key (whatever the keyboard has): letters,
    // digits, punctuation, F1-F35, the caret and editing keys, Esc, Pause,
    // Print, Menu, Scroll Lock.
    static bool CanExpress(Qt::Key key);

    using GrabResult = HotkeyResult;
    // Takes the first combination of keys (one key with any of Ctrl, Alt,
    // Shift, Meta), releasing the one held before. Taken: another program
    // holds it. An empty sequence only releases.
    GrabResult Grab(const QKeySequence& keys);
    void Release();
    bool Grabbed() const { return !grabs_.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();

private:
    struct KeyGrab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    std::vector<KeyGrab> grabs_;  // one per state of Caps Lock and Num Lock
    std::uint8_t keycode_ = 0;
    std::uint16_t modifiers_ = 0;
};

}  // namespace ql::qt
