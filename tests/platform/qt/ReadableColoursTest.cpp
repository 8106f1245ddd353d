// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pages (start page, help) and a stroked icon on a dark and on
// a light palette: on the dark one every run of text and every line of the
// icon reaches the contrast the window's texts have; on the light one nothing
// changes.
#include "platform/TextColour.h"
#include "platform/qt/ReadableColours.h"
#include "tests/support/PageContrast.h"

#include <QPalette>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace ql::qt {
namespace {

// Pages and the icon are read from the source tree's data folder, so the test checks the files as
// they are kept there.
const QString kSource = QStringLiteral(QL_SOURCE_DIR);

// The same background goes on four background roles and the same text colour on four text roles,
// so the viewer sees one pair of colours whichever of these roles it uses.
QPalette Palette(const QColor& base, const QColor& text)
{
    QPalette p;
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::ToolTipBase})
        p.setColor(role, base);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, text);
    return p;
}

// kDark and kBlack are both dark and run through the same test; kLight is white with black text.
const QPalette kDark = Palette(QColor(0x35, 0x35, 0x35), QColor(0xf0, 0xf0, 0xf0));
const QPalette kBlack = Palette(QColor(0, 0, 0), QColor(0xff, 0xff, 0xff));
const QPalette kLight = Palette(QColor(0xff, 0xff, 0xff), QColor(0, 0, 0));

class PageOnPalette : public ::testing::TestWithParam<const char*> {
protected:
    void Load(QTextBrowser& viewer, const QPalette& palette)
    {
        viewer.setPalette(palette);
        // The palette is set before the page is loaded, so the document is built under it.
        viewer.setSource(QUrl::fromLocalFile(kSource + QStringLiteral("/data/") + QString::fromLatin1(GetParam())));
        // An empty document means the page was not read, and nothing below would test anything.
        ASSERT_FALSE(viewer.document()->isEmpty());
    }
};

TEST_P(PageOnPalette, EveryRunOfTextReadsOnADarkPalette)
{
    // Each dark palette gets a fresh viewer, so the second run starts from the page as authored,
    // not from the first run's recolouring.
    for (const QPalette& palette : {kDark, kBlack}) {
        QTextBrowser viewer;
        Load(viewer, palette);
        // As authored, the page assumes a white one.
        EXPECT_LT(test::PageContrast(viewer).contrast, MinimumTextContrast);
        // The authored page is first shown to fall short, so passing afterwards shows that
        // FollowPalette made the difference.
        FollowPalette(*viewer.document(), palette.color(QPalette::Base));
        const test::LowestContrast worst = test::PageContrast(viewer);
        // The streamed text names the run with the lowest contrast.
        EXPECT_GE(worst.contrast, MinimumTextContrast) << worst.text.toStdString();
    }
}

TEST_P(PageOnPalette, LightPaletteKeepsThePagesColoursExactly)
{
    QTextBrowser authored;
    Load(authored, kLight);
    QTextBrowser followed;
    Load(followed, kLight);
    FollowPalette(*followed.document(), kLight.color(QPalette::Base));
    // Both viewers load the same page under the same palette, so equal HTML means FollowPalette
    // changed nothing at all on a light background.
    EXPECT_EQ(followed.document()->toHtml(), authored.document()->toHtml());
}

// Test names take the first four characters of the file name, for example "start.htm" gives "star"
// and "help.htm" gives "help", so the dot never reaches the name.
INSTANTIATE_TEST_SUITE_P(Pages, PageOnPalette, ::testing::Values("start.htm", "help.htm"),
                         [](const auto& c) { return std::string(c.param).substr(0, 4); });

TEST(ReadableSvgIcon, LinesReadOnADarkBackgroundAndKeepTheirColoursOnALightOne)
{
    const QString svg = kSource + QStringLiteral("/data/icons/read-screen.svg");
    const std::set<QRgb> authored = test::OpaqueColours(QIcon(svg));
    // An empty set would make the equality and contrast checks below pass without testing
    // anything.
    ASSERT_FALSE(authored.empty());
    // On a light background: the picture as drawn.
    EXPECT_EQ(test::OpaqueColours(ReadableSvgIcon(svg, QColor(0xef, 0xef, 0xef))), authored);
    for (const QColor background : {QColor(0x35, 0x35, 0x35), QColor(0, 0, 0), QColor(0x2a, 0x2e, 0x32)}) {
        bool fault = false;
        for (const QRgb c : authored)
            fault = fault || test::Contrast(QColor(c), background) < MinimumTextContrast;
        // This checks that the unchanged icon fails on every background, so the recoloured icon's
        // pass means something.
        EXPECT_TRUE(fault) << "the authored icon already reads on " << background.name().toStdString();
        const std::set<QRgb> shown = test::OpaqueColours(ReadableSvgIcon(svg, background));
        ASSERT_FALSE(shown.empty());
        // Every opaque colour left in the recoloured icon must reach the minimum on its
        // background.
        for (const QRgb c : shown)
            EXPECT_GE(test::Contrast(QColor(c), background), MinimumTextContrast)
                << QColor(c).name().toStdString() << " on " << background.name().toStdString();
    }
}

}  // namespace
}  // namespace ql::qt
