// The about box on the offscreen platform: its layout, the page toggle, and
// the contributors' text that scrolls only while its page is shown (the
// scroll timer is driven by the test).
#include "app/gui/TFrmAbout.h"

#include "app/gui/ScrollingText.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace ql::gui {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class TFrmAboutTest : public ::testing::Test {
protected:
    void SetUp() override { form_.show(); }

    ScrollingText* Text() { return form_.findChild<ScrollingText*>("scr_people"); }
    QTimer* Timer() { return form_.findChild<QTimer*>("tmr_scroll"); }

    // One tick of the scroll timer, as the event loop would deliver it.
    void Tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(Timer(), "timeout");
    }

    TFrmAbout form_;
};

TEST_F(TFrmAboutTest, ShowsTheAuthorPageWithoutTabsAndItsBanner)
{
    EXPECT_EQ(form_.windowTitle(), Q("关于"));
    EXPECT_EQ(form_.size(), QSize(311, 272));
    EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
    struct Place {
        const char* name;
        QRect rect;
    };
    const Place places[] = {
        {"WaterImg_about", {0, 0, 311, 65}}, {"pgc_info", {-2, 71, 313, 145}}, {"bvl_about", {4, 222, 298, 3}},
        {"btn_helper", {56, 231, 75, 25}},   {"btn_OK", {188, 231, 75, 25}},   {"lbl_about", {8, 11, 281, 35}},
    };
    for (const Place& p : places) {
        auto* w = form_.findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
    }
    for (const char* name : {"lbl_author", "lbl_QQ", "lbl_Email", "lbl_Rights"}) {
        auto* label = form_.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        EXPECT_EQ(label->parentWidget()->objectName(), "ts_author") << name;
    }
    auto* rights = form_.findChild<QLabel*>("lbl_Rights");
    EXPECT_EQ(rights->pos(), QPoint(37, 96));
    EXPECT_TRUE(rights->font().bold());
    EXPECT_EQ(rights->font().pixelSize(), 14);
    EXPECT_EQ(rights->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    auto* banner = form_.findChild<QLabel*>("WaterImg_about");
    EXPECT_EQ(banner->pixmap().size(), QSize(313, 65));
    EXPECT_TRUE(banner->hasScaledContents());
    EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));

    auto* pages = form_.findChild<QTabWidget*>("pgc_info");
    EXPECT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(0)->objectName(), "ts_author");
    EXPECT_EQ(pages->widget(1)->objectName(), "ts_people");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    EXPECT_EQ(form_.findChild<QPushButton*>("btn_helper")->text(), Q("贡献者"));
    EXPECT_EQ(form_.findChild<QPushButton*>("btn_OK")->text(), Q("确定"));
}

TEST_F(TFrmAboutTest, ToggleSwitchesPagesAndTheTextScrollsOnlyOnTheContributorsPage)
{
    auto* pages = form_.findChild<QTabWidget*>("pgc_info");
    auto* toggle = form_.findChild<QPushButton*>("btn_helper");
    ASSERT_NE(Text(), nullptr);
    ASSERT_NE(Timer(), nullptr);
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_EQ(Text()->Offset(), 0);

    toggle->click();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(toggle->text(), Q("<关于"));
    EXPECT_TRUE(Timer()->isActive());
    EXPECT_LE(Timer()->interval(), 40);  // about 30 steps a second, one pixel each: smooth
    Tick(5);
    EXPECT_EQ(Text()->Offset(), 5);

    toggle->click();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(toggle->text(), Q("贡献者"));
    EXPECT_FALSE(Timer()->isActive());

    toggle->click();  // back again: it goes on from where it stopped
    EXPECT_TRUE(Timer()->isActive());
    Tick();
    EXPECT_EQ(Text()->Offset(), 6);

    form_.hide();  // a closed box does not keep its timer running
    EXPECT_FALSE(Timer()->isActive());
}

TEST_F(TFrmAboutTest, ScrolledTextStartsOverAfterItsLastLineHasLeft)
{
    form_.findChild<QPushButton*>("btn_helper")->click();
    int highest = 0;
    bool wrapped = false;
    for (int i = 0; i < 5000 && !wrapped; ++i) {
        Tick();
        wrapped = Text()->Offset() < highest;
        highest = std::max(highest, Text()->Offset());
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(Text()->Offset(), 0);
    // One pixel a step, until the text had passed the whole control.
    EXPECT_GT(highest, Text()->height() + 16 * 12);
}

TEST_F(TFrmAboutTest, ContributorsTextHasItsHeadingThanksAndSignatureFonts)
{
    const auto& lines = Text()->Lines();
    ASSERT_GE(lines.size(), 6u);
    auto isHei = [](const QFont& f, int px) {
        return f.families().value(0) == Q("黑体") && f.pixelSize() == px && f.bold();
    };
    auto isKai = [](const QFont& f, int px) { return f.families().value(0) == Q("楷体_GB2312") && f.pixelSize() == px; };
    const QColor blue(0, 0, 255), black(0, 0, 0);
    EXPECT_EQ(lines[0].text, Q("贡献者名单"));
    EXPECT_EQ(lines[1].text, Q("☆特别感谢☆"));
    for (int i : {0, 1}) {
        EXPECT_TRUE(isHei(lines[i].font, 12)) << i;
        EXPECT_EQ(lines[i].color, blue);
    }
    int thanks = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text == Q("感谢你们的支持!同时感谢所有支持vire的网友"))
            thanks = static_cast<int>(i);
    ASSERT_GT(thanks, 2);
    EXPECT_TRUE(isHei(lines[thanks].font, 12));
    EXPECT_EQ(lines[thanks].color, blue);
    // The list between heading and thanks, then the signature after it.
    bool listed = false;
    for (int i = 2; i < thanks; ++i) {
        EXPECT_TRUE(isKai(lines[i].font, 12)) << lines[i].text.toStdString();
        EXPECT_EQ(lines[i].color, black);
        listed = listed || lines[i].text.contains(QLatin1String("SQLite"));
    }
    EXPECT_TRUE(listed);
    ASSERT_LT(thanks + 1, static_cast<int>(lines.size()));
    EXPECT_TRUE(isKai(lines.back().font, 15));
    EXPECT_EQ(lines.back().color, blue);
}

TEST_F(TFrmAboutTest, OkClosesTheBox)
{
    form_.findChild<QPushButton*>("btn_OK")->click();
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace ql::gui
