// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the tests on a real Wayland desktop: started by root (as CTest
// runs here) it runs itself again as "nobody", since the compositors refuse
// root; then it starts the desktop named by --desktop=sway|kwin once for the
// whole run and makes the Qt application on it (platform "wayland"). A
// desktop that cannot start here leaves every test skipped with the reason.
#include "tests/wayland/WaylandTestDesktop.h"

#include "app/gui/StartUp.h"
#include "platform/qt/WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ql::test {

WaylandDesktop* TestDesktop = nullptr;
std::string TestDesktopWhy;

}  // namespace ql::test

int main(int argc, char** argv)
{
    std::string name = "sway";
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--desktop=", 10) == 0)
            name = argv[i] + 10;
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    if (listing) {  // no desktop to list the tests
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    if (const std::optional<int> exitCode = ql::test::RunUnprivileged(argc, argv))
        return *exitCode;

    const auto kind = ql::test::WaylandDesktop::KindFromName(name);
    if (!kind) {
        std::fprintf(stderr, "unknown desktop %s (sway or kwin)\n", name.c_str());
        return 2;
    }
    ql::test::WaylandDesktop desktop(*kind);
    if (desktop.Ok()) {
        ql::test::TestDesktop = &desktop;
        for (const std::string& kv : desktop.Env())
            ::setenv(kv.substr(0, kv.find('=')).c_str(), kv.substr(kv.find('=') + 1).c_str(), 1);
    } else {
        ql::test::TestDesktopWhy = std::string(ql::test::WaylandDesktop::Name(*kind)) + ": " + desktop.Why();
        std::fprintf(stderr, "no Wayland desktop for the tests: %s\n", ql::test::TestDesktopWhy.c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::setenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf", 1);
    ql::qt::PrepareWebEngine();
    QApplication app(argc, argv);
    ql::gui::SetUpApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
