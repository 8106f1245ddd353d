// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seam's two sides where no desktop is: the program's own grabs
// on the offscreen platform, and a portal on a bus that is not there.
#include "platform/qt/DesktopAccess.h"
#include "platform/qt/PortalDesktopAccess.h"
#include "platform/qt/X11DesktopAccess.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace ql::qt {
namespace {

TEST(DesktopAccess, OffWaylandTheProgramGrabsItselfAtOnceAndNoKeyCanBeTaken)
{
    const std::unique_ptr<DesktopAccess> desktop = ChooseDesktopAccess(QStringLiteral("read"));
    ASSERT_NE(dynamic_cast<X11DesktopAccess*>(desktop.get()), nullptr);
    int handed = 0;
    desktop->GrabRegion(QRect(0, 0, 20, 10), [&](const QImage& picture) {
        ++handed;
        EXPECT_TRUE(picture.isNull() || picture.format() == QImage::Format_RGB888);
    });
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(desktop->Grabbing());
    EXPECT_TRUE(desktop->GrabsUnseen());
    // No X server here: the menu and the button stay the only way to read.
    EXPECT_EQ(desktop->SetHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+Q"))), HotkeyResult::Unavailable);
}

TEST(DesktopAccess, APortalThatCannotBeReachedHandsANullPictureAndTakesNoKey)
{
    PortalDesktopAccess desktop(QDBusConnection(QStringLiteral("nowhere")), QStringLiteral("read"));
    int handed = 0;
    bool null = false;
    desktop.GrabRegion(QRect(0, 0, 20, 10), [&](const QImage& picture) {
        ++handed;
        null = picture.isNull();
    });
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(null);
    EXPECT_FALSE(desktop.Grabbing());
    EXPECT_FALSE(desktop.GrabsUnseen());
    EXPECT_EQ(desktop.SetHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+Q"))), HotkeyResult::Unavailable);
}

}  // namespace
}  // namespace ql::qt
