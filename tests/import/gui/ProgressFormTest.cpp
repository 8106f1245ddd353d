// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on the offscreen platform: its texts, the percentage
// table, and which windows it disables and enables again.
#include "import/gui/ProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace ql::gui {
namespace {

// The expected texts are written as UTF-8 literals in the source, so they are built with fromUtf8.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class ProgressFormTest : public ::testing::Test {
protected:
    // Each test must leave no window behind, since the progress window is a single shared window.
    // Closing it must also reset ProgressWindow to null.
    void TearDown() override
    {
        ProgressClose();
        EXPECT_EQ(ProgressWindow(), nullptr);
    }

    // A visible top-level window.
    static std::unique_ptr<QWidget> Shown()
    {
        // The widget is sized and shown so that it counts as a visible top-level window, which the
        // progress window is expected to disable. The unique_ptr destroys it when the test ends.
        auto w = std::make_unique<QWidget>();
        w->resize(200, 100);
        w->show();
        return w;
    }
};

TEST_F(ProgressFormTest, OpensWithItsLayoutAndTexts)
{
    ProgressOpen(Q("正在导入用户自定义数据"), 100);
    TProgressForm* form = ProgressWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->objectName(), "ProgressForm");
    EXPECT_EQ(form->windowTitle(), Q("进度显示"));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->size(), QSize(297, 81));
    EXPECT_EQ(form->lblTitle->text(), Q("正在导入用户自定义数据"));
    EXPECT_EQ(form->lblTitle->pos(), QPoint(8, 8));
    EXPECT_EQ(form->Label1->text(), Q("请稍候..."));
    EXPECT_EQ(form->Label1->pos(), QPoint(8, 27));
    EXPECT_EQ(form->ProgressBar->geometry(), QRect(8, 48, 281, 23));
    EXPECT_EQ(form->ProgressBar->maximum(), 100);
    EXPECT_EQ(form->ProgressBar->value(), 0);
    // The button covers the whole form and is disabled, so clicks on the form do nothing.
    EXPECT_EQ(form->SpeedButton1->geometry(), QRect(0, 0, 297, 81));
    EXPECT_FALSE(form->SpeedButton1->isEnabled());
    // Four blanks at first, on the row of Label1, ending at the bar's right
    // edge at the latest; a full bar's "100%" ends there too.
    EXPECT_EQ(form->lblPercent->text(), QString(4, QLatin1Char(' ')));
    EXPECT_EQ(form->lblPercent->y(), 27);
    EXPECT_LE(form->lblPercent->geometry().right(), form->ProgressBar->geometry().right());
    // The left edge is taken while the label shows four blanks. At 100% the label only widens to
    // the right, so x stays the same and the right edge lands on the bar's right edge.
    const int left = form->lblPercent->x();
    ProgressSetPosition(100);
    EXPECT_EQ(form->lblPercent->x(), left);
    EXPECT_EQ(form->lblPercent->geometry().right(), form->ProgressBar->geometry().right());

    ProgressSetTitle(Q("正在更新导入标志"));
    EXPECT_EQ(form->lblTitle->text(), Q("正在更新导入标志"));
}

TEST_F(ProgressFormTest, PercentageIsRoundedHalfToEvenAndNotLimited)
{
    struct Case {
        int max;
        int position;
        const char* text;
        int bar;
    };
    // The percent is position / max * 100, rounded half to even and left-aligned in three columns
    // before "%". Longer numbers are not cut off. For example, 1/8 is 12.5, which gives 12, and
    // 3/8 is 37.5, which gives 38. Likewise 1/200 is 0.5, which gives 0, and 3/200 is 1.5, which
    // gives 2. Only the bar is held to the range 0 to max: 250 shows 100 and -3 shows 0.
    const Case cases[] = {
        {100, 0, "0  %", 0},     {100, 7, "7  %", 7},  {100, 42, "42 %", 42},     {100, 100, "100%", 100},
        {100, 250, "250%", 100}, {100, -3, "-3 %", 0}, {8, 1, "12 %", 1},         {8, 3, "38 %", 3},
        {8, 5, "62 %", 5},       {8, 7, "88 %", 7},    {200, 1, "0  %", 1},       {200, 3, "2  %", 3},
        {3, 1, "33 %", 1},       {3, 2, "67 %", 2},    {1, 20000, "2000000%", 1},
    };
    for (const Case& c : cases) {
        // Each case opens and closes its own window, so no position or width carries over from the
        // case before.
        ProgressOpen(Q("t"), c.max);
        ProgressSetPosition(c.position);
        TProgressForm* form = ProgressWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->lblPercent->text(), QString::fromLatin1(c.text)) << c.max << " " << c.position;
        EXPECT_EQ(form->ProgressBar->value(), c.bar) << c.max << " " << c.position;
        // The label keeps its left edge and grows to the right.
        EXPECT_EQ(form->lblPercent->width(), form->lblPercent->sizeHint().width());
        ProgressClose();
    }
}

TEST_F(ProgressFormTest, CallsWithoutAWindowDoNothingAndANewWindowStartsAtZero)
{
    // With no window open, position, title and close calls are ignored.
    ProgressSetPosition(50);
    ProgressSetTitle(Q("x"));
    ProgressClose();
    EXPECT_EQ(ProgressWindow(), nullptr);

    ProgressOpen(Q("a"), 100);
    ProgressSetPosition(60);
    ProgressClose();
    ProgressSetPosition(70);  // ignored: nothing shown
    EXPECT_EQ(ProgressWindow(), nullptr);

    // The reopened window starts over at 0 and four blanks instead of keeping the 60 set before.
    ProgressOpen(Q("b"), 100);
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(ProgressWindow()->ProgressBar->value(), 0);
    EXPECT_EQ(ProgressWindow()->lblPercent->text(), QString(4, QLatin1Char(' ')));
    EXPECT_EQ(ProgressWindow()->lblTitle->text(), Q("b"));
}

TEST_F(ProgressFormTest, DisablesExactlyTheVisibleEnabledWindowsAndEnablesThemAgain)
{
    auto enabled = Shown();
    auto disabledBefore = Shown();
    disabledBefore->setEnabled(false);
    QWidget hidden;
    auto childWindow = std::make_unique<QWidget>(enabled.get(), Qt::Dialog);
    childWindow->show();

    // Only windows that are visible and enabled get disabled, including the dialog child. The
    // already disabled one and the hidden one are left alone. The progress window itself stays
    // enabled.
    ProgressOpen(Q("t"), 100);
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_FALSE(childWindow->isEnabled());
    EXPECT_FALSE(disabledBefore->isEnabled());
    EXPECT_TRUE(hidden.isEnabled());
    EXPECT_TRUE(ProgressWindow()->isEnabled());
    // A window that takes no input cannot be closed either.
    EXPECT_FALSE(childWindow->close());
    EXPECT_TRUE(childWindow->isVisible());

    ProgressClose();
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(enabled->isEnabled());
    EXPECT_TRUE(childWindow->isEnabled());
    // Only windows that the progress window disabled are enabled again, so disabledBefore stays
    // disabled.
    EXPECT_FALSE(disabledBefore->isEnabled());
    EXPECT_TRUE(hidden.isEnabled());
    EXPECT_TRUE(childWindow->close());
}

TEST_F(ProgressFormTest, SecondOpenKeepsTheWindowAndEnablesEveryDisabledWindowOnClose)
{
    auto first = Shown();
    ProgressOpen(Q("one"), 100);
    ProgressSetPosition(30);
    TProgressForm* form = ProgressWindow();
    auto second = Shown();  // appears while the window is up

    // A second Open reuses the same window and only replaces its title and maximum. It also
    // disables windows that appeared after the first Open.
    ProgressOpen(Q("two"), 8);
    EXPECT_EQ(ProgressWindow(), form);
    EXPECT_EQ(form->lblTitle->text(), Q("two"));
    EXPECT_EQ(form->ProgressBar->maximum(), 8);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());

    ProgressClose();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
}

TEST_F(ProgressFormTest, UpdatesLetTimersAndPaintingGoOnDuringTheCallersLoop)
{
    ProgressOpen(Q("t"), 100);
    int fired = 0;
    // A zero-delay timer runs only when events are processed. The counter rising during each
    // update call shows that ProgressSetPosition and ProgressSetTitle both process pending events.
    QTimer::singleShot(0, [&] { ++fired; });
    ProgressSetPosition(1);
    EXPECT_EQ(fired, 1);
    QTimer::singleShot(0, [&] { ++fired; });
    ProgressSetTitle(Q("u"));
    EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace ql::gui
