// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/WaylandDesktop.h"

#include <string>

namespace ql::test {

// The desktop the whole test program runs on (WaylandTestMain.cpp); null
// when it could not start, TestDesktopWhy then says why.
extern WaylandDesktop* TestDesktop;
extern std::string TestDesktopWhy;

}  // namespace ql::test

// Skips the test when there is no desktop, with the reason.
#define QL_REQUIRE_WAYLAND_DESKTOP()                                                                                   \
    do {                                                                                                               \
        if (!::ql::test::TestDesktop)                                                                                  \
            GTEST_SKIP() << "no Wayland desktop: " << ::ql::test::TestDesktopWhy;                                      \
    } while (0)

// Skips the test when the desktop's portal cannot take screenshots here, with the reason.
#define QL_REQUIRE_PORTAL_SCREENSHOT()                                                                                 \
    do {                                                                                                               \
        if (const std::string missing = ::ql::test::TestDesktop->ScreenshotMissing(); !missing.empty())                \
            GTEST_SKIP() << missing;                                                                                   \
    } while (0)
