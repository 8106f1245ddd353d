// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/GlobalHotkey.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ql::qt {
namespace {

// X keysyms: Latin-1 characters are their own code (letters in lower case);
// function keys count up from F1.
constexpr std::uint32_t KeysymF1 = 0xFFBE;
// Qt::Key_F1 up to Key_F1 + 34 map onto consecutive keysyms from KeysymF1. For example, Qt::Key_F3
// gives KeysymF1 + 2.
constexpr int FunctionKeyCount = 35;
// This is the X error Grab reports as Taken when a grab request is refused with it.
constexpr std::uint8_t BadAccess = 10;
// Caps Lock and Num Lock must not keep the hotkey from working.
constexpr std::uint16_t IgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these bits of a key press's state are compared. Lock bits that the IgnoredModifiers grabs
// let through are masked off before the match.
constexpr std::uint16_t HotkeyModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Returns null without an application object or off X11. The constructor, Available, Grab and
// Release all ask through here, so on those platforms no request is made.
xcb_connection_t* Connection()
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Grabs go on the root window of the first screen the setup lists.
xcb_window_t RootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Returns 0 for a key it cannot express, which CanExpress and Grab treat as unknown.
std::uint32_t KeysymOf(Qt::Key key)
{
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + FunctionKeyCount)
        return KeysymF1 + (key - Qt::Key_F1);
    // Letters are checked before the ASCII range because Qt's letter codes are the upper-case
    // characters. Qt::Key_Q gives 'q', not 'Q'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    // The rest of printable ASCII is its own keysym, so Qt::Key_1 gives '1'.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<std::uint32_t>(key);
    switch (key) {
    case Qt::Key_Backspace: return 0xFF08;
    case Qt::Key_Tab: return 0xFF09;
    case Qt::Key_Return: return 0xFF0D;
    case Qt::Key_Enter: return 0xFF8D;
    case Qt::Key_Escape: return 0xFF1B;
    case Qt::Key_Left: return 0xFF51;
    case Qt::Key_Up: return 0xFF52;
    case Qt::Key_Right: return 0xFF53;
    case Qt::Key_Down: return 0xFF54;
    case Qt::Key_Menu: return 0xFF67;
    case Qt::Key_ScrollLock: return 0xFF14;
    case Qt::Key_Insert: return 0xFF63;
    case Qt::Key_Delete: return 0xFFFF;
    case Qt::Key_Home: return 0xFF50;
    case Qt::Key_End: return 0xFF57;
    case Qt::Key_PageUp: return 0xFF55;
    case Qt::Key_PageDown: return 0xFF56;
    case Qt::Key_Pause: return 0xFF13;
    case Qt::Key_Print: return 0xFF61;
    default: return 0;
    }
}

// Any modifier other than these four, such as the keypad flag, is dropped.
std::uint16_t ModifiersOf(Qt::KeyboardModifiers m)
{
    std::uint16_t out = 0;
    if (m & Qt::ShiftModifier)
        out |= XCB_MOD_MASK_SHIFT;
    if (m & Qt::ControlModifier)
        out |= XCB_MOD_MASK_CONTROL;
    if (m & Qt::AltModifier)
        out |= XCB_MOD_MASK_1;
    if (m & Qt::MetaModifier)
        out |= XCB_MOD_MASK_4;
    return out;
}

// The first keycode of the keyboard whose keys carry the keysym, or 0.
std::uint8_t KeycodeOf(xcb_connection_t* c, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The keycode range is inclusive, so one request fetches the whole keyboard's mapping.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr), &std::free);
    // A failed reply yields 0, the same answer as a keysym no key carries.
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The table holds perCode keysyms per keycode in keycode order. The first hit, at the lowest
    // keycode, is returned.
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < perCode; ++j)
            if (syms[k * perCode + j] == keysym)
                return static_cast<std::uint8_t>(setup->min_keycode + k);
    return 0;
}

}  // namespace

GlobalHotkey::GlobalHotkey(QObject* parent) : QObject(parent)
{
    // The filter is installed only with an X connection, so elsewhere the object never sees
    // events.
    if (Connection())
        qApp->installNativeEventFilter(this);
}

GlobalHotkey::~GlobalHotkey()
{
    // The grabs are released before the filter is removed.
    Release();
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

bool GlobalHotkey::Available() { return Connection() != nullptr; }

bool GlobalHotkey::CanExpress(Qt::Key key) { return KeysymOf(key) != 0; }

GlobalHotkey::GrabResult GlobalHotkey::Grab(const QKeySequence& keys)
{
    // Releasing first means that a refused or unknown key leaves nothing held, including the
    // previous hotkey.
    Release();
    if (keys.isEmpty())
        return GrabResult::Grabbed;
    xcb_connection_t* c = Connection();
    if (!c)
        return GrabResult::Unavailable;
    // Only the first chord is used; any later chords of the sequence are ignored.
    const QKeyCombination combination = keys[0];
    const std::uint32_t keysym = KeysymOf(combination.key());
    const std::uint8_t keycode = keysym ? KeycodeOf(c, keysym) : 0;
    if (!keycode)
        return GrabResult::UnknownKey;
    keycode_ = keycode;
    modifiers_ = ModifiersOf(combination.keyboardModifiers());

    const xcb_window_t root = RootWindow(c);
    // The combination is grabbed once per lock state. For example, Ctrl+Q pressed with Num Lock on
    // arrives as Control|Mod2, which only the third grab matches.
    for (const std::uint16_t ignored : IgnoredModifiers) {
        const std::uint16_t mods = modifiers_ | ignored;
        // The checked request is waited on, so a refusal surfaces here rather than as a later
        // asynchronous error.
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(
                c, xcb_grab_key_checked(c, 0, root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        if (error) {
            // Grabs made in earlier rounds are undone so none stay half-set.
            Release();
            return error->error_code == BadAccess ? GrabResult::Taken : GrabResult::Unavailable;
        }
        // A grab is recorded only once the server has accepted it, so Release ungrabs exactly
        // those.
        grabs_.push_back({keycode, mods});
    }
    return GrabResult::Grabbed;
}

void GlobalHotkey::Release()
{
    xcb_connection_t* c = Connection();
    // Without a connection nothing is sent, but the list is still cleared.
    if (c && !grabs_.empty()) {
        const xcb_window_t root = RootWindow(c);
        for (const KeyGrab& g : grabs_)
            xcb_ungrab_key(c, g.keycode, root, g.modifiers);
        // The ungrabs are unchecked, and the flush sends them out now.
        xcb_flush(c);
    }
    grabs_.clear();
}

bool GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (grabs_.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit is cleared before the comparison, so it does not stop a press from matching.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The masked state must equal the grabbed modifiers exactly, so Ctrl+Shift+Q does not fire a
    // Ctrl+Q hotkey.
    if (press->detail != keycode_ || (press->state & HotkeyModifierMask) != modifiers_)
        return false;
    // Not from inside the filter: the slot may open windows.
    QMetaObject::invokeMethod(this, &GlobalHotkey::activated, Qt::QueuedConnection);
    // Returning true consumes the press, so no widget also receives it.
    return true;
}

}  // namespace ql::qt
