// SPDX-License-Identifier: GPL-3.0-or-later
// The about box on the offscreen platform: its layout, the page toggle, and
// the contributors' text that scrolls only while its page is shown (the
// scroll timer is driven by the test).
#include "app/gui/TFrmAbout.h"

#include "app/gui/ScrollingText.h"
#include "platform/TextColour.h"
#include "tests/support/Contrast.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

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
    // The notice of a free program: copyright, licence, no warranty.
    for (const char* part : {"© 2011-2026 qlQuery", "GPL-3.0+", "无任何担保"})
        EXPECT_TRUE(rights->text().contains(Q(part))) << part;
    EXPECT_TRUE(rights->toolTip().contains(QLatin1String("https://www.gnu.org/licenses/gpl-3.0.html")));
    EXPECT_LE(rights->geometry().right(), 311);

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
    auto isKai = [](const QFont& f, int px) {
        return f.families().value(0) == Q("楷体_GB2312") && f.pixelSize() == px;
    };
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

// The pixel of the area that stands out most from the background: the
// colour of a text's strokes where they cover whole pixels.
QRgb StrongestPixel(const QImage& image, const QRect& area, const QColor& background)
{
    QRgb strongest = background.rgb();
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double c = test::Contrast(QColor(image.pixel(x, y)), background);
            if (c > best) {
                best = c;
                strongest = image.pixel(x, y);
            }
        }
    return strongest;
}

// The rights line and the contributors' lines as painted, on a dark palette
// (each reads) and on a light one (the documented colours, exactly).
class AboutOnPalette : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        if (GetParam()) {
            QPalette dark;
            for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
                dark.setColor(role, QColor(0x35, 0x35, 0x35));
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
                dark.setColor(role, QColor(0xf0, 0xf0, 0xf0));
            QApplication::setPalette(dark);
        } else {
            QPalette light;
            for (const auto role : {QPalette::Window, QPalette::Button})
                light.setColor(role, QColor(0xef, 0xef, 0xef));
            light.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
            light.setColor(QPalette::WindowText, QColor(0, 0, 0));
            QApplication::setPalette(light);
        }
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    // Checks one painted text: readable on a dark background, the documented
    // colour itself on a light one.
    void ExpectShown(QRgb painted, const QColor& documented, const QColor& background, const QString& what)
    {
        if (GetParam()) {
            EXPECT_GE(test::Contrast(QColor(painted), background), MinimumTextContrast) << what.toStdString();
        } else {
            // The documented colour itself (thin strokes of a small font may
            // cover no pixel whole: a shade off at most).
            const QColor shown(painted);
            for (const auto& [got, want] :
                 {std::pair{shown.red(), documented.red()}, std::pair{shown.green(), documented.green()},
                  std::pair{shown.blue(), documented.blue()}})
                EXPECT_LE(std::abs(got - want), 24) << what.toStdString() << " " << shown.name().toStdString();
        }
    }

    QPalette saved_;
};

TEST_P(AboutOnPalette, RightsLineAndContributorsRead)
{
    TFrmAbout form;
    form.show();
    auto* rights = form.findChild<QLabel*>("lbl_Rights");
    const QColor window = rights->palette().color(QPalette::Window);
    // Grabbed from the box, which paints the background behind the label.
    const QImage label = form.grab(QRect(rights->mapTo(&form, QPoint(0, 0)), rights->size())).toImage();
    ExpectShown(StrongestPixel(label, label.rect(), window), QColor(0, 0, 255), window, QStringLiteral("rights"));

    // The contributors' lines, all in view at once in a tall copy of the text.
    const auto& lines = form.findChild<ScrollingText*>("scr_people")->Lines();
    ScrollingText text;
    text.resize(311, 600);
    text.SetLines(lines);
    for (int i = 0; i < 600; ++i)
        QMetaObject::invokeMethod(text.findChild<QTimer*>("tmr_scroll"), "timeout");
    const QImage image = text.grab().toImage();
    const QColor background = text.palette().color(QPalette::ToolTipBase);
    int y = 0;
    for (const ScrollingText::Line& line : lines) {
        const int h = QFontMetrics(line.font).lineSpacing() + 2;
        if (!line.text.trimmed().isEmpty())
            ExpectShown(StrongestPixel(image, QRect(0, y, image.width(), h), background), line.color, background,
                        line.text);
        y += h;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, AboutOnPalette, ::testing::Values(true, false),
                         [](const auto& c) { return std::string(c.param ? "Dark" : "Light"); });

TEST_F(TFrmAboutTest, OkClosesTheBox)
{
    form_.findChild<QPushButton*>("btn_OK")->click();
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace ql::gui
