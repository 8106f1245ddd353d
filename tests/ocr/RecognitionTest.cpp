// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/BankQuestionTexts.h"
#include "ocr/OcrLookup.h"
#include "ocr/gui/QtPicture.h"
#include "tests/ocr/OcrTestBank.h"
#include "tests/support/PanelPicture.h"
#include "tests/support/TextPicture.h"

#include <gtest/gtest.h>

namespace ql::ocr {
namespace {

using test::Gbk;
using test::RenderTextPicture;
using test::TextPicture;

// One model for the whole run: loading it is what costs.
TextRecognizer& Recognizer()
{
    // A function-local static: loaded on first use and shared by every test of the run.
    static TextRecognizer recognizer;
    return recognizer;
}

class Recognition : public ::testing::Test {
protected:
    // Each test gets a fresh bank filled with the poem questions.
    void SetUp() override { test::FillPoemBank(fixture_.Bank()); }

    // Builds the question texts from the bank at call time, then searches them; the bank is passed
    // again to look up each hit's row.
    std::vector<OcrHit> Find(const Reading& read)
    {
        BankQuestionTexts texts(fixture_.Bank());
        return FindQuestions(read, texts, fixture_.Bank());
    }

    test::BankFixture fixture_;
};

// Each picture is rendered, turned gray and recognized; the best hit must be the expected question
// with its answer and score at least MinMatchScore.
TEST_F(Recognition, RenderedQuestionsAreFoundWithTheirAnswers)
{
    const struct {
        TextPicture picture;
        const char* question;
        const char* answer;
    } cases[] = {
        {{.text = "题目：床前明月光的下一句", .fontFile = test::FontSansFile, .pixelSize = 18},
         "床前明月光的下一句",
         "疑是地上霜"},
        {{.text = "第3题 举头望明月的下一句",
          .fontFile = test::FontSongFile,
          .pixelSize = 16,
          .ink = QColor(240, 230, 200),
          .paper = QColor(40, 50, 70)},
         "举头望明月的下一句",
         "低头思故乡"},
        {{.text = "指挥若定失萧曹的下一句", .fontFile = test::FontKaiFile, .pixelSize = 22, .noise = 40},
         "指挥若定失萧曹的下一句",
         "伯仲之间见伊吕"},
        {{.text = "樵人归尽欲的下一句", .fontFile = test::FontSansFile, .pixelSize = 18, .rotationDegrees = 2},
         "樵人归尽欲的下一句",
         "烟鸟栖初定"},
        {{.text = "《静夜思》的作者是", .fontFile = test::FontSansFile, .pixelSize = 11},  // tiny
         "《静夜思》的作者是",
         "李白"},
    };
    for (const auto& c : cases) {
        // GrayImageOf gives the gray picture that RecognizeQuestion takes; the same path is used
        // for every case below.
        const Reading read = RecognizeQuestion(gui::GrayImageOf(RenderTextPicture(c.picture)), Recognizer());
        ASSERT_TRUE(IsReadable(read.text)) << c.question;
        const auto hits = Find(read);
        ASSERT_FALSE(hits.empty()) << c.question << " read as " << read.text;
        EXPECT_EQ(hits[0].question, Gbk(c.question)) << read.text;
        EXPECT_EQ(hits[0].answer, Gbk(c.answer));
        EXPECT_EQ(hits[0].spell, "S");
        EXPECT_GE(hits[0].score, MinMatchScore);
    }
}

TEST_F(Recognition, QuizPanelsGiveTheQuestionAndTheOptionOfItsAnswer)
{
    using test::OptionLabels;
    using test::OptionLayout;
    const QStringList poems = {QStringLiteral("疑是地上霜"), QStringLiteral("低头思故乡"), QStringLiteral("把酒问青天"),
                               QStringLiteral("海鸥何事更相疑")};
    const QStringList authors = {QStringLiteral("李白"), QStringLiteral("杜甫"), QStringLiteral("王维"),
                                 QStringLiteral("白居易")};
    const struct {
        test::PanelPicture panel;
        const char* question;
        const char* option;
    } cases[] = {
        {{.question = QStringLiteral("床前明月光的下一句"), .options = poems}, "床前明月光的下一句", "A"},
        // Wrapped over two lines, a column, dark, scaled to 125%, JPEG.
        {{.question = QStringLiteral("野老与人争席罢的下一句"),
          .options = poems,
          .layout = OptionLayout::Column,
          .labels = OptionLabels::Dot,
          .fontFile = test::FontSongFile,
          .wrapChars = 8,
          .dark = true,
          .scale = 1.25,
          .jpegQuality = 80},
         "野老与人争席罢的下一句",
         "D"},
        // Circled numbers, which Tesseract does not read: told by their places in the grid.
        {{.question = QStringLiteral("举头望明月的下一句"),
          .options = poems,
          .labels = OptionLabels::Circled,
          .fontFile = test::FontKaiFile,
          .pixelSize = 20,
          .dark = true,
          .jpegQuality = 90},
         "举头望明月的下一句",
         "②"},
        // Short answers, a column of A) B) ...
        {{.header = QStringLiteral("科举·殿试  第3/10题  8秒"),
          .question = QStringLiteral("《静夜思》的作者是"),
          .options = authors,
          .layout = OptionLayout::Column,
          .labels = OptionLabels::Bracket,
          .scale = 1.25},
         "《静夜思》的作者是",
         "A"},
        {{.question = QStringLiteral("明月几时有的下一句"),
          .options = poems,
          .labels = OptionLabels::Colon,
          .fontFile = test::FontSongFile,
          .scale = 1.25,
          .jpegQuality = 75},
         "明月几时有的下一句",
         "C"},
    };
    // No readability check here: panels hold option text besides the question, and the hit must
    // still name the question and the option label of its answer.
    for (const auto& c : cases) {
        const Reading read = RecognizeQuestion(gui::GrayImageOf(test::RenderPanelPicture(c.panel)), Recognizer());
        const auto hits = Find(read);
        ASSERT_FALSE(hits.empty()) << c.question << " read as " << read.text;
        EXPECT_EQ(hits[0].question, Gbk(c.question)) << read.text;
        EXPECT_EQ(hits[0].option, c.option) << c.question << " read as " << read.text;
    }
}

TEST_F(Recognition, PicturesWithoutAQuestionOfTheBankGiveNothing)
{
    // A blank box and a box of mere noise hold no text.
    EXPECT_EQ(RecognizeQuestion(gui::GrayImageOf(RenderTextPicture({.text = ""})), Recognizer()).text, "");
    const Reading noise = RecognizeQuestion(
        gui::GrayImageOf(RenderTextPicture({.text = "", .paper = QColor(128, 128, 128), .noise = 30})), Recognizer());
    // Noise may be read as stray characters; it passes if that text is unreadable or matches no
    // question.
    EXPECT_TRUE(!IsReadable(noise.text) || Find(noise).empty()) << noise.text;

    // A question the bank lacks is read, and matches nothing well enough.
    const Reading absent =
        RecognizeQuestion(gui::GrayImageOf(RenderTextPicture({.text = "海上生明月的下一句是什么"})), Recognizer());
    EXPECT_TRUE(IsReadable(absent.text));
    EXPECT_TRUE(Find(absent).empty()) << absent.text;

    // Standing on its side, the line is not read as a question of the bank.
    const Reading turned = RecognizeQuestion(
        gui::GrayImageOf(RenderTextPicture({.text = "床前明月光的下一句", .rotationDegrees = 90})), Recognizer());
    // Turned a quarter, the line must not yield a bank question, though some text may still be
    // read.
    EXPECT_TRUE(!IsReadable(turned.text) || Find(turned).empty()) << turned.text;
}

// Checks the alternatives' invariants: each lies inside the text, starts a character, comes after
// the previous one, holds one to MaxAlternatives entries and never repeats the character read.
TEST_F(Recognition, TheAlternativesOfAReadingStandOnItsCharacters)
{
    // Small brush-face characters on a dark box: Tesseract hesitates over some.
    const Reading read = RecognizeQuestion(
        gui::GrayImageOf(RenderTextPicture(
            {.text = "绣屏愁背一灯斜的下一句", .fontFile = test::FontKaiFile, .pixelSize = 16, .noise = 30})),
        Recognizer());
    ASSERT_TRUE(IsReadable(read.text));
    EXPECT_FALSE(read.alternatives.empty()) << read.text;
    size_t previous = 0;
    for (size_t k = 0; k < read.alternatives.size(); ++k) {
        const CharAlternatives& a = read.alternatives[k];
        ASSERT_LT(a.offset, read.text.size());
        // A byte of the form 10xxxxxx continues a UTF-8 character; any other byte starts one, so
        // the offset is a character boundary.
        EXPECT_NE(static_cast<unsigned char>(read.text[a.offset]) & 0xC0, 0x80) << "inside a character";
        if (k > 0) {
            // Strictly increasing offsets: at most one entry per character, in text order.
            EXPECT_GT(a.offset, previous);
        }
        previous = a.offset;
        EXPECT_FALSE(a.others.empty());
        EXPECT_LE(a.others.size(), MaxAlternatives);
        for (const std::string& other : a.others)
            EXPECT_FALSE(read.text.compare(a.offset, other.size(), other) == 0) << "the character read itself";
    }
}

// The texts are read before the rows are deleted; an exact reading still finds nothing, so
// FindQuestions leaves out rows the bank no longer holds.
TEST_F(Recognition, ARowDeletedSinceTheTextsWereReadIsLeftOut)
{
    BankQuestionTexts texts(fixture_.Bank());
    fixture_.Bank().ExecSQL("delete from GameQ");
    // A Reading of the exact question text with no alternatives, built with braces.
    EXPECT_TRUE(FindQuestions({"床前明月光的下一句", {}}, texts, fixture_.Bank()).empty());
}

}  // namespace
}  // namespace ql::ocr
