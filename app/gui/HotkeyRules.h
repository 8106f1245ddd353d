// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which keys may be the desktop-wide hotkey of "识别屏幕题目". The key is
// taken from every program on the desktop, so one that types text or moves
// the caret must be held with Ctrl, Alt or Super (Shift alone still types);
// only keys that type nothing (F1-F24, Pause, Print) may stand alone. A key
// the desktop-wide grab has no name for cannot be taken at all.

#include <QKeySequence>

namespace ql::gui {

enum class HotkeyVerdict {
    Allowed,
    NoHotkey,       // empty: no hotkey at all, which is allowed
    TypesText,      // a letter, digit, punctuation or blank without Ctrl, Alt or Super
    MovesCaret,     // an arrow, Home, End, Page Up/Down, Tab, Enter, Backspace, Delete, Insert alone
    NeedsModifier,  // any other key alone that is not F1-F24, Pause or Print
    ModifierOnly,   // Ctrl, Alt, Shift or Super with no other key
    CannotGrab,     // a key the desktop-wide grab has no name for
};

// The verdict on the first combination of keys.
HotkeyVerdict CheckHotkey(const QKeySequence& keys);

inline bool HotkeyAllowed(HotkeyVerdict verdict)
{
    return verdict == HotkeyVerdict::Allowed || verdict == HotkeyVerdict::NoHotkey;
}

}  // namespace ql::gui
