// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/PicturePrep.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ql::ocr {
namespace {

// A box of one colour with a "line of text": blocks of another colour,
// lineHeight pixels tall, at (10, 10).
GrayImage LineOfBlocks(int lineHeight, std::uint8_t paper, std::uint8_t ink)
{
    GrayImage picture(200, lineHeight + 20, paper);
    for (int block = 0; block < 8; ++block)
        for (int y = 10; y < 10 + lineHeight; ++y)
            for (int x = 10 + block * 20; x < 24 + block * 20; ++x)
                picture.At(x, y) = ink;
    return picture;
}

// Pixels darker than mid-grey: ink.
constexpr std::uint8_t InkLevel = 127;

int InkPixels(const GrayImage& picture)
{
    int n = 0;
    for (std::uint8_t p : picture.pixels)
        n += p <= InkLevel ? 1 : 0;
    return n;
}

TEST(PicturePrep, SmallTextIsScaledUpAndLargeTextIsNot)
{
    const struct {
        int lineHeight;
        double scale;
    } cases[] = {
        {3, MaxUpscale},  // 14 / 3 = 4.7, limited
        {7, 2.0},        {10, 1.4}, {TargetLineHeight, 1.0}, {20, 1.0}, {60, 1.0},
    };
    for (const auto& c : cases) {
        const GrayImage picture = LineOfBlocks(c.lineHeight, 250, 20);
        const PreparedPicture prepared = PrepareForRecognition(picture);
        EXPECT_EQ(prepared.lineHeight, c.lineHeight);
        EXPECT_DOUBLE_EQ(prepared.scale, c.scale) << c.lineHeight;
        EXPECT_EQ(prepared.image.width, static_cast<int>(picture.width * c.scale) + 2 * PreparedMargin);
        EXPECT_FALSE(prepared.inverted);
        // The blocks dark, the paper white.
        EXPECT_EQ(prepared.image.At(2, 2), 255);
        EXPECT_NEAR(InkPixels(prepared.image), 8 * 14 * c.lineHeight * c.scale * c.scale,
                    8 * 14 * c.lineHeight * c.scale * c.scale * 0.1);
    }
}

TEST(PicturePrep, LightTextOnADarkBoxIsInverted)
{
    const PreparedPicture prepared = PrepareForRecognition(LineOfBlocks(TargetLineHeight, 30, 220));
    EXPECT_TRUE(prepared.inverted);
    const int margin = PreparedMargin;
    EXPECT_LE(prepared.image.At(margin + 12, margin + 12), InkLevel);  // inside the first block: ink
    EXPECT_EQ(prepared.image.At(margin + 2, margin + 2), 255);         // the box: paper
}

TEST(PicturePrep, PictureWithoutContrastHoldsNoText)
{
    EXPECT_TRUE(PrepareForRecognition(GrayImage(100, 30, 128)).image.Empty());
    EXPECT_TRUE(PrepareForRecognition(LineOfBlocks(20, 120, 140)).image.Empty());
    EXPECT_TRUE(PrepareForRecognition(GrayImage()).image.Empty());
}

TEST(PicturePrep, LoneSpecksAreRemoved)
{
    GrayImage picture = LineOfBlocks(TargetLineHeight, 255, 0);
    picture.At(190, 3) = 0;  // a speck away from the text
    const PreparedPicture prepared = PrepareForRecognition(picture);
    EXPECT_EQ(prepared.image.At(190 + PreparedMargin, 3 + PreparedMargin), 255);
    EXPECT_EQ(InkPixels(prepared.image), 8 * 14 * TargetLineHeight);
}

TEST(PicturePrep, TheSoftEdgesOfStrokesStayGreyAndTheBackgroundsGrainGoesWhite)
{
    // Blocks with a half-grey column at their right edge, as a smoothly
    // drawn stroke; faint grain on the paper away from them.
    GrayImage picture = LineOfBlocks(TargetLineHeight, 240, 20);
    for (int block = 0; block < 8; ++block)
        for (int y = 10; y < 10 + TargetLineHeight; ++y)
            picture.At(24 + block * 20, y) = 130;
    for (int x = 0; x < picture.width; x += 3)
        picture.At(x, picture.height - 2) = 225;
    const PreparedPicture prepared = PrepareForRecognition(picture);
    const int margin = PreparedMargin;
    const std::uint8_t edge = prepared.image.At(margin + 24, margin + 15);
    EXPECT_GT(edge, InkLevel);
    EXPECT_LT(edge, 230);
    EXPECT_LE(prepared.image.At(margin + 20, margin + 15), InkLevel);
    for (int x = 0; x < picture.width; ++x)
        ASSERT_EQ(prepared.image.At(margin + x, margin + picture.height - 2), 255) << x;
}

TEST(PicturePrep, ShadesOfTheBackgroundAreNotInk)
{
    // Paper darkening from left to right, as a game's textured panel: one
    // threshold for the whole picture takes its dark end for ink.
    GrayImage picture = LineOfBlocks(TargetLineHeight, 250, 20);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != 20)
                picture.At(x, y) = static_cast<std::uint8_t>(250 - 120 * x / picture.width);
    const PreparedPicture prepared = PrepareForRecognition(picture);
    EXPECT_NEAR(InkPixels(prepared.image), 8 * 14 * TargetLineHeight, 8 * 14 * TargetLineHeight * 0.1);
}

TEST(PicturePrep, OtsuSplitsTwoLevels)
{
    GrayImage picture(10, 10, 200);
    for (int x = 0; x < 10; ++x)
        picture.At(x, 0) = 40;
    const int t = OtsuThreshold(picture);
    EXPECT_GE(t, 40);
    EXPECT_LT(t, 200);
}

}  // namespace
}  // namespace ql::ocr
