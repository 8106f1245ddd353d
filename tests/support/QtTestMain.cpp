// SPDX-License-Identifier: GPL-3.0-or-later
// main() of every widget test: one QApplication for the whole run, on the
// offscreen platform unless the environment names another, ready for the web
// engine as the program is.
#include "platform/qt/WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window's upgrade check never leaves the machine in tests.
    qputenv("QLQUERY_UPDATE_URL", "file:///nonexistent/qnlr/update.inf");
    ql::qt::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
