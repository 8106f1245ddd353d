// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the tests that need a real X server: a private Xvfb for the whole
// run, the Qt application on it through xcb.
#include "tests/ocr/XTestSession.h"

#include "platform/qt/WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace ql::test {

XSession* TestSession = nullptr;

}  // namespace ql::test

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {  // CTest's listing needs no server
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    ql::test::XSession session;
    if (!session.Ok()) {
        std::fprintf(stderr, "no X server for the tests: %s\n", session.Why().c_str());
        return 1;
    }
    ql::test::TestSession = &session;
    qputenv("DISPLAY", QByteArray::fromStdString(session.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf");
    ql::qt::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
