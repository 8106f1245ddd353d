// SPDX-License-Identifier: GPL-3.0-or-later
// The main window when the web engine's plugin cannot be found: a web page or
// the report form asked for is a message, not a crash. The plugin is loaded
// once a process, so the test runs itself again in a child process with the
// plugin directory pointing nowhere, and that child does the checks.
#include "app/config.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "questionbank/BankDatabase.h"
#include "tests/support/FindChild.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace ql::gui {
namespace {

constexpr const char* kMissing = "网页组件未能载入，无法显示网页";

TEST(WebPluginMissing, AWebPageOrTheReportFormIsAMessageInThePaneAndTheStatusBar)
{
    if (qEnvironmentVariableIsEmpty("QLQUERY_PLUGIN_DIR")) {
        test::TempDir nowhere;
        qputenv("QLQUERY_PLUGIN_DIR", QByteArray::fromStdString(nowhere.Path()));
        const test::ProcessResult run = test::RunProcess(
            "/proc/self/exe",
            {"--gtest_filter=WebPluginMissing.AWebPageOrTheReportFormIsAMessageInThePaneAndTheStatusBar"});
        qunsetenv("QLQUERY_PLUGIN_DIR");
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
        return;
    }

    WebPane::SetEngineEnabled(true);
    qputenv("QLQUERY_START_PAGE", "about:blank");
    qputenv("QLQUERY_SEARCH_URL", "http://127.0.0.1:9/s?wd=%s");
    test::TempDir dir;
    CreateBank(dir.File("GameData.mdb"));
    TIniOptions options;
    TFrmqlQuery window(options, dir.Path() + "/");
    ASSERT_TRUE(window.Started());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* pane = test::FindChild<WebPane>(&window, "wbAds");
    QTest::qWait(50);  // the pane's first paint

    const QString missing = QString::fromUtf8(kMissing);

    // The report form: no form, a message in the status bar.
    bool formOpened = false;
    QTimer::singleShot(2000, &window, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            formOpened = true;
            modal->close();
        }
    });
    test::FindChild<QAction>(&window, "menu_ReportQuestion")->trigger();
    EXPECT_FALSE(formOpened);
    EXPECT_TRUE(window.PanelText(SearchStatusPanel).contains(missing))
        << window.PanelText(SearchStatusPanel).toStdString();

    // A search puts its own status there; then Esc, a web search, which
    // needs the engine: the pane and the status bar say it is missing.
    auto* keyword = test::FindChild<QLineEdit>(&window, "lbledt_content");
    keyword->setText(QStringLiteral("明月"));
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_FALSE(window.PanelText(SearchStatusPanel).contains(missing));
    QTest::keyClick(keyword, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.PanelText(SearchStatusPanel).contains(missing); }, 5000))
        << window.PanelText(SearchStatusPanel).toStdString();
    EXPECT_EQ(pane->View(), nullptr);
    EXPECT_TRUE(pane->LocalViewer()->isVisible());
    EXPECT_TRUE(pane->LocalViewer()->toPlainText().contains(missing))
        << pane->LocalViewer()->toPlainText().toStdString();
    EXPECT_TRUE(pane->LocalViewer()->toPlainText().contains(QStringLiteral("qlquery-web.so")));
}

}  // namespace
}  // namespace ql::gui
