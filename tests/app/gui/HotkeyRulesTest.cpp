// SPDX-License-Identifier: GPL-3.0-or-later
// Which keys may be the desktop-wide hotkey, case by case.
#include "app/gui/HotkeyRules.h"

#include <gtest/gtest.h>

namespace ql::gui {
namespace {

// Each case pairs a key sequence with the verdict CheckHotkey must give. Plain text and Shift-held
// keys type, editing and navigation keys move the caret, and Esc and Menu need a modifier. F1 to
// F24, Pause and Print pass alone, but F25 needs a modifier. Media and launch keys, and names Qt
// cannot parse, cannot be grabbed. In a multi-combination sequence only the first combination
// decides.
TEST(HotkeyRules, KeysThatTypeOrMoveTheCaretMustHoldCtrlAltOrSuper)
{
    using V = HotkeyVerdict;
    // A local unnamed struct keeps the key and its expected verdict side by side in one table, so
    // adding a case is one line.
    const struct {
        QKeySequence keys;
        HotkeyVerdict verdict;
    } cases[] = {
        {QKeySequence(), V::NoHotkey},
        {QKeySequence(Qt::Key_A), V::TypesText},
        {QKeySequence(Qt::SHIFT | Qt::Key_A), V::TypesText},  // Shift alone still types
        {QKeySequence(Qt::Key_5), V::TypesText},
        {QKeySequence(Qt::Key_Space), V::TypesText},
        {QKeySequence(Qt::Key_Comma), V::TypesText},
        {QKeySequence(Qt::Key_Left), V::MovesCaret},
        {QKeySequence(Qt::SHIFT | Qt::Key_End), V::MovesCaret},
        {QKeySequence(Qt::Key_Backspace), V::MovesCaret},
        {QKeySequence(Qt::Key_Delete), V::MovesCaret},
        {QKeySequence(Qt::Key_Return), V::MovesCaret},
        {QKeySequence(Qt::Key_Tab), V::MovesCaret},
        {QKeySequence(Qt::Key_Escape), V::NeedsModifier},
        {QKeySequence(Qt::Key_Menu), V::NeedsModifier},
        {QKeySequence(Qt::CTRL | Qt::Key_A), V::Allowed},
        {QKeySequence(Qt::ALT | Qt::Key_Left), V::Allowed},
        {QKeySequence(Qt::META | Qt::Key_Q), V::Allowed},  // Super
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q), V::Allowed},
        {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Escape), V::Allowed},
        {QKeySequence(Qt::Key_F1), V::Allowed},
        {QKeySequence(Qt::Key_F24), V::Allowed},
        {QKeySequence(Qt::SHIFT | Qt::Key_F9), V::Allowed},
        {QKeySequence(Qt::Key_F25), V::NeedsModifier},
        {QKeySequence(Qt::Key_Pause), V::Allowed},
        {QKeySequence(Qt::Key_Print), V::Allowed},
        {QKeySequence(Qt::Key_Control), V::ModifierOnly},
        {QKeySequence(Qt::CTRL | Qt::Key_Alt), V::ModifierOnly},
        {QKeySequence(Qt::CTRL | Qt::Key_Launch0), V::CannotGrab},
        {QKeySequence(Qt::Key_VolumeUp), V::CannotGrab},
        {QKeySequence::fromString(QStringLiteral("Ctrl+Frobnicate"), QKeySequence::PortableText), V::CannotGrab},
        // Only the first combination counts.
        {QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_B), QKeyCombination(Qt::Key_A)), V::Allowed},
        {QKeySequence(QKeyCombination(Qt::Key_A), QKeyCombination(Qt::CTRL | Qt::Key_B)), V::TypesText},
    };
    for (const auto& c : cases) {
        // Streaming the sequence's text names the failing case, since the verdicts alone do not
        // show which row broke.
        EXPECT_EQ(CheckHotkey(c.keys), c.verdict) << c.keys.toString().toStdString();
        // HotkeyAllowed must accept only Allowed and NoHotkey. An empty sequence is therefore
        // acceptable, and every refusal, ModifierOnly and CannotGrab included, is rejected.
        EXPECT_EQ(HotkeyAllowed(c.verdict), c.verdict == V::Allowed || c.verdict == V::NoHotkey);
    }
}

}  // namespace
}  // namespace ql::gui
