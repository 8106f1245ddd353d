// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/HotkeyRules.h"

#include "platform/qt/GlobalHotkey.h"

namespace ql::gui {
namespace {

bool IsModifierKey(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

// In Qt::Key these codes are the printable ASCII range; letters use their uppercase codes.
bool TypesText(Qt::Key key) { return key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde; }

bool MovesCaret(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert: return true;
    default: return false;
    }
}

bool TypesNothing(Qt::Key key)
{
    // Qt::Key_F1 to Qt::Key_F24 are consecutive codes.
    return (key >= Qt::Key_F1 && key <= Qt::Key_F24) || key == Qt::Key_Pause || key == Qt::Key_Print;
}

}  // namespace

HotkeyVerdict CheckHotkey(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return HotkeyVerdict::NoHotkey;
    // Only the first combination is judged; any later ones are ignored.
    const QKeyCombination combination = keys[0];
    const Qt::Key key = combination.key();
    if (key == Qt::Key_unknown)
        return HotkeyVerdict::CannotGrab;
    // A combination of modifiers alone has key 0.
    if (IsModifierKey(key) || key == 0)
        return HotkeyVerdict::ModifierOnly;
    // This is checked before the modifiers, so even Ctrl with a key the grab cannot express is
    // refused.
    if (!qt::GlobalHotkey::CanExpress(key))
        return HotkeyVerdict::CannotGrab;
    // Shift changes what a key types but still types.
    const bool held = combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held || TypesNothing(key))
        return HotkeyVerdict::Allowed;
    if (TypesText(key))
        return HotkeyVerdict::TypesText;
    if (MovesCaret(key))
        return HotkeyVerdict::MovesCaret;
    // Reached by any remaining key alone, such as Escape when the grab can express it.
    return HotkeyVerdict::NeedsModifier;
}

}  // namespace ql::gui
