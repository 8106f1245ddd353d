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
#define QL_REQUIRE_WAYLAND_DESKTOP()                                     \
    do {                                                                 \
        if (!::ql::test::TestDesktop)                                    \
            GTEST_SKIP() << "no Wayland desktop: " << ::ql::test::TestDesktopWhy; \
    } while (0)
