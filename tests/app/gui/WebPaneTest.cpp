// SPDX-License-Identifier: GPL-3.0-or-later
// The web pane's light viewer showing the program's own pages (the start
// page, the help) under a dark and a light palette, switched while the page
// is shown as a desktop's theme switch does. (The application's palette
// reaches the widgets only while its event loop runs: the test gives the
// pane its palette.)
#include "app/gui/WebPane.h"

#include "tests/support/PageContrast.h"
#include "tests/support/RunProcess.h"

#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace ql::gui {
namespace {

QPalette Palette(const QColor& back, const QColor& text)
{
    QPalette p;
    for (const auto role : {QPalette::Base, QPalette::Window})
        p.setColor(role, back);
    for (const auto role : {QPalette::Text, QPalette::WindowText})
        p.setColor(role, text);
    return p;
}

class WebPaneTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { WebPane::SetEngineEnabled(false); }

    QUrl Page() const { return QUrl::fromLocalFile(QString::fromStdString(test::BinPath(GetParam()))); }

    // The page as the viewer shows it on a light palette.
    QString LightHtml() const
    {
        QTextBrowser viewer;
        viewer.setPalette(Palette(Qt::white, Qt::black));
        viewer.setSource(Page());
        return viewer.document()->toHtml();
    }

    // Asks for the page before the pane is on screen, as the window does at
    // its start, and waits for it to be shown.
    static bool ShowPage(WebPane& pane, const QUrl& page)
    {
        pane.ShowLocalPage(page);
        pane.show();
        return QTest::qWaitFor([&] { return !pane.LocalViewer()->document()->isEmpty(); }, 5000);
    }
};

// The page is laid out only once the window has been painted, so the window
// is on screen and takes keys first; then at once.
TEST_P(WebPaneTest, OwnPageIsLaidOutRightAfterTheFirstPaint)
{
    WebPane pane;
    pane.resize(400, 300);
    pane.ShowLocalPage(Page());
    EXPECT_TRUE(pane.LocalViewer()->document()->isEmpty());
    EXPECT_EQ(pane.RequestedUrl(), Page());
    pane.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.LocalViewer()->document()->isEmpty(); }, 5000));
    EXPECT_EQ(pane.LocalViewer()->document()->toHtml().toStdString(), LightHtml().toStdString());

    // Once painted, a page asked for is shown at once.
    pane.ShowLocalPage(QUrl(QStringLiteral("about:blank")));
    EXPECT_TRUE(pane.LocalViewer()->document()->isEmpty());
    pane.ShowLocalPage(Page());
    EXPECT_FALSE(pane.LocalViewer()->document()->isEmpty());
}

TEST_P(WebPaneTest, OwnPageReadsOnADarkPaletteAndIsAsWrittenOnALightOne)
{
    WebPane pane;
    pane.setPalette(Palette(QColor(0x35, 0x35, 0x35), QColor(0xf0, 0xf0, 0xf0)));
    ASSERT_TRUE(ShowPage(pane, Page()));
    test::LowestContrast worst = test::PageContrast(*pane.LocalViewer());
    EXPECT_GE(worst.contrast, MinimumTextContrast) << worst.text.toStdString();

    pane.setPalette(Palette(Qt::white, Qt::black));
    EXPECT_EQ(pane.LocalViewer()->document()->toHtml().toStdString(), LightHtml().toStdString());

    pane.setPalette(Palette(Qt::black, Qt::white));
    worst = test::PageContrast(*pane.LocalViewer());
    EXPECT_GE(worst.contrast, MinimumTextContrast) << worst.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, WebPaneTest, ::testing::Values("start.htm", "help.htm"),
                         [](const auto& c) { return std::string(c.param).substr(0, 4); });

}  // namespace
}  // namespace ql::gui
