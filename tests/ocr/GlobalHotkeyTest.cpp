// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/GlobalHotkey.h"
#include "tests/ocr/OtherXProgram.h"
#include "tests/ocr/XTestSession.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ql::qt {
namespace {

// Each call opens a new connection of another client, and the temporary is disconnected at the end
// of the expression, so any grab it wins is released by X before the next check.
bool OtherProgramCanGrab(char letter, std::uint16_t modifiers) { return test::OtherProgram().Grab(letter, modifiers); }

// Ctrl with Alt, where Alt is X's first extra modifier (Mod1), the same pair as the "Ctrl+Alt"
// sequences the hotkey grabs.
constexpr std::uint16_t CtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

TEST(GlobalHotkey, GrabbedKeysReachTheProgramAndAreReleasedForOthers)
{
    ASSERT_TRUE(GlobalHotkey::Available());
    {
        GlobalHotkey hotkey;
        QSignalSpy activated(&hotkey, &GlobalHotkey::activated);
        ASSERT_EQ(hotkey.Grab(QKeySequence(QStringLiteral("Ctrl+Alt+Q"))), GlobalHotkey::GrabResult::Grabbed);
        EXPECT_TRUE(hotkey.Grabbed());
        // Another client being refused shows that the grab is held by the X server itself, not
        // only recorded in the object.
        EXPECT_FALSE(OtherProgramCanGrab('q', CtrlAlt));

        // Pressed while no window of this program has the keyboard.
        ASSERT_EQ(test::TestSession->Xdotool({"key", "ctrl+alt+q"}).exitCode, 0);
        EXPECT_TRUE(activated.wait(5000));
        // Other keys and other modifiers stay the other programs'.
        ASSERT_EQ(test::TestSession->Xdotool({"key", "ctrl+q", "alt+q", "ctrl+alt+w"}).exitCode, 0);
        // A fixed wait rather than a signal wait, because the point is that nothing more arrives;
        // the count must still be the one press made earlier.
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
    test::OtherProgram other;
    ASSERT_TRUE(other.Grab('e', CtrlAlt));
    GlobalHotkey hotkey;
    EXPECT_EQ(hotkey.Grab(QKeySequence(QStringLiteral("Ctrl+Alt+E"))), GlobalHotkey::GrabResult::Taken);
    EXPECT_FALSE(hotkey.Grabbed());
    // Refusals are told apart: Taken when another client holds the key, UnknownKey for this Ctrl
    // plus launch key.
    EXPECT_EQ(hotkey.Grab(QKeySequence(Qt::CTRL | Qt::Key_Launch0)), GlobalHotkey::GrabResult::UnknownKey);
    EXPECT_EQ(hotkey.Grab(QKeySequence()), GlobalHotkey::GrabResult::Grabbed);  // none: nothing held
    // The empty sequence reports Grabbed, yet Grabbed() stays false because no key is held.
    EXPECT_FALSE(hotkey.Grabbed());
}

}  // namespace
}  // namespace ql::qt
