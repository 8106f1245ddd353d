#include "platform/qt/GlobalHotkey.h"
#include "tests/ocr/XTestSession.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ql::qt {
namespace {

// Another program on the same display, with a connection of its own: X
// refuses a key one client holds to any other.
class OtherProgram {
public:
    OtherProgram() : c_(xcb_connect(test::TestSession->Display().c_str(), nullptr), &xcb_disconnect)
    {
        EXPECT_EQ(xcb_connection_has_error(c_.get()), 0);
    }

    // Tries to take the key of that letter with the modifiers.
    bool Grab(char letter, std::uint16_t modifiers)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_.get());
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(c_.get(), xcb_get_keyboard_mapping(c_.get(), setup->min_keycode, count),
                                           nullptr),
            &std::free);
        xcb_keycode_t keycode = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int k = 0; k < count * mapping->keysyms_per_keycode && !keycode; ++k)
            if (syms[k] == static_cast<xcb_keysym_t>(letter))
                keycode = static_cast<xcb_keycode_t>(setup->min_keycode + k / mapping->keysyms_per_keycode);
        EXPECT_NE(keycode, 0);
        xcb_generic_error_t* error = xcb_request_check(
            c_.get(), xcb_grab_key_checked(c_.get(), 0, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
        const bool grabbed = error == nullptr;
        std::free(error);
        return grabbed;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c_;
};

bool OtherProgramCanGrab(char letter, std::uint16_t modifiers) { return OtherProgram().Grab(letter, modifiers); }

constexpr std::uint16_t CtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

TEST(GlobalHotkey, GrabbedKeysReachTheProgramAndAreReleasedForOthers)
{
    ASSERT_TRUE(GlobalHotkey::Available());
    {
        GlobalHotkey hotkey;
        QSignalSpy activated(&hotkey, &GlobalHotkey::activated);
        ASSERT_EQ(hotkey.Grab(QKeySequence(QStringLiteral("Ctrl+Alt+Q"))), GlobalHotkey::GrabResult::Grabbed);
        EXPECT_TRUE(hotkey.Grabbed());
        EXPECT_FALSE(OtherProgramCanGrab('q', CtrlAlt));

        // Pressed while no window of this program has the keyboard.
        ASSERT_EQ(test::TestSession->Xdotool({"key", "ctrl+alt+q"}).exitCode, 0);
        EXPECT_TRUE(activated.wait(5000));
        // Other keys and other modifiers stay the other programs'.
        ASSERT_EQ(test::TestSession->Xdotool({"key", "ctrl+q", "alt+q", "ctrl+alt+w"}).exitCode, 0);
        QTest::qWait(300);
        EXPECT_EQ(activated.count(), 1);

        // A new key lets the old one go.
        ASSERT_EQ(hotkey.Grab(QKeySequence(QStringLiteral("Ctrl+Alt+W"))), GlobalHotkey::GrabResult::Grabbed);
        EXPECT_TRUE(OtherProgramCanGrab('q', CtrlAlt));
        EXPECT_FALSE(OtherProgramCanGrab('w', CtrlAlt));
    }
    // Gone with the object.
    EXPECT_TRUE(OtherProgramCanGrab('w', CtrlAlt));
}

TEST(GlobalHotkey, AKeyAnotherProgramHoldsOrNoKeyboardHasIsRefused)
{
    OtherProgram other;
    ASSERT_TRUE(other.Grab('e', CtrlAlt));
    GlobalHotkey hotkey;
    EXPECT_EQ(hotkey.Grab(QKeySequence(QStringLiteral("Ctrl+Alt+E"))), GlobalHotkey::GrabResult::Taken);
    EXPECT_FALSE(hotkey.Grabbed());
    EXPECT_EQ(hotkey.Grab(QKeySequence(Qt::CTRL | Qt::Key_Launch0)), GlobalHotkey::GrabResult::UnknownKey);
    EXPECT_EQ(hotkey.Grab(QKeySequence()), GlobalHotkey::GrabResult::Grabbed);  // none: nothing held
    EXPECT_FALSE(hotkey.Grabbed());
}

}  // namespace
}  // namespace ql::qt
