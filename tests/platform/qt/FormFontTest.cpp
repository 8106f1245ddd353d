// SPDX-License-Identifier: GPL-3.0-or-later
// The forms' Song face on the fonts installed here: a form's Chinese and
// Latin text come from one font, and the program's pages and the application's own font
// draw their Chinese from that same face, not from a second CJK font of Qt's
// fallbacks.
#include "platform/qt/FormFont.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ql::qt {
namespace {

const QString kMixed = QStringLiteral("床前明月光，疑是地上霜。Ctrl+F3 (cqmyg) 123：答案");
const QChar kHan = QChar(0x660E);  // 明

QList<QGlyphRun> Runs(const QTextLayout& layout)
{
    QList<QGlyphRun> runs;
    for (int i = 0; i < layout.lineCount(); ++i)
        runs += layout.lineAt(i).glyphRuns();
    return runs;
}

QList<QGlyphRun> Runs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) { }
    layout.endLayout();
    return Runs(layout);
}

QList<QGlyphRun> Runs(QTextDocument& document)
{
    document.setTextWidth(600);
    (void)document.size();  // lays the document out
    QList<QGlyphRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        runs += Runs(*block.layout());
    return runs;
}

// The families of the runs that can draw Chinese: a Latin-only face beside
// them (a page's monospace) costs little; a second CJK face costs megabytes.
std::set<std::string> ChineseFaces(const QList<QGlyphRun>& runs)
{
    std::set<std::string> faces;
    for (const QGlyphRun& run : runs)
        if (run.rawFont().supportsCharacter(kHan))
            faces.insert(run.rawFont().familyName().toLower().toStdString());
    return faces;
}

std::set<std::string> Faces(const QList<QGlyphRun>& runs)
{
    std::set<std::string> faces;
    for (const QGlyphRun& run : runs)
        faces.insert(run.rawFont().familyName().toLower().toStdString());
    return faces;
}

class FormFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // By name without case: a substitute is looked up in lower case.
        song_ = SongFaceFamily().toLower().toStdString();
        // scripts/setup.sh installs Chinese fonts: without them nothing here holds.
        ASSERT_FALSE(song_.empty());
        appFont_ = QApplication::font();
    }
    void TearDown() override
    {
        QApplication::setFont(appFont_);
        for (const QString& name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
            QFont::removeSubstitutions(name);
    }

    std::string song_;
    QFont appFont_;
};

TEST_F(FormFontTest, SongFaceDrawsMixedTextFromOneFontAtItsPixelSize)
{
    for (const bool bold : {false, true}) {
        const QFont font = FormFont(FormFace::Song, 13, bold);
        EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
        EXPECT_EQ(Faces(Runs(kMixed, font)), std::set<std::string>{song_}) << bold;
    }
}

TEST_F(FormFontTest, StartPageAndApplicationFontMeetTheSongFaceOnly)
{
    UseFormFacesEverywhere();
    // Popup menus, boxes and tool tips: the application's size, the forms' face.
    EXPECT_EQ(QApplication::font().pointSizeF(), appFont_.pointSizeF());
    EXPECT_EQ(Faces(Runs(QStringLiteral("文件(&F)  选项  Ctrl+F3"), QApplication::font())),
              std::set<std::string>{song_});

    // The pages name SimSun; their keys and code stay monospace, and the
    // Chinese inside code (the help's examples) is the Song face too.
    for (const char* name : {"start.htm", "help.htm"}) {
        QFile file(QStringLiteral(QL_SOURCE_DIR "/data/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QTextDocument page;
        page.setDefaultFont(FormFont(FormFace::Song, 15));
        page.setHtml(QString::fromUtf8(file.readAll()));
        const QList<QGlyphRun> runs = Runs(page);
        EXPECT_EQ(ChineseFaces(runs), std::set<std::string>{song_}) << name;
        EXPECT_GE(Faces(runs).size(), 2u) << name;
    }

    // A page that names the Windows face alone meets it too.
    QTextDocument named;
    named.setHtml(QStringLiteral("<p style=\"font-family: 宋体\">明月 moon</p>"));
    EXPECT_EQ(Faces(Runs(named)), std::set<std::string>{song_});
}

}  // namespace
}  // namespace ql::qt
