// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TrayIcon.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ql::qt {
namespace {

// The offscreen platform has no notification area: the case where hiding
// into the tray would lose the window. (With a tray: tests/app/e2e.)
TEST(TrayIconTest, WithoutNotificationAreaMinimisingHidesNothing)
{
    ASSERT_FALSE(TrayIcon::IsAvailable());
    QWidget window;
    QMenu menu;
    TrayIcon tray(QIcon(), QStringLiteral("Quenlorvire"));
    tray.SetContextMenu(&menu);
    window.show();
    window.showMinimized();
    EXPECT_FALSE(tray.HideToTray(&window));
    QTest::qWait(20);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST(TrayIconTest, RestoreBringsAHiddenOrMinimisedWindowBackNormal)
{
    QWidget window;
    window.show();
    window.showMinimized();
    TrayIcon::RestoreWindow(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    window.showMinimized();
    window.hide();  // as hidden into the tray
    TrayIcon::RestoreWindow(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace ql::qt
