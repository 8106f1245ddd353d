// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ql {
namespace {

// Hue in degrees of a colour with some saturation.
double Hue(Rgb c)
{
    const double r = c.r, g = c.g, b = c.b;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0;
    if (mx == r)
        h = std::fmod((g - b) / (mx - mn), 6.0);
    else if (mx == g)
        h = (b - r) / (mx - mn) + 2;
    else
        h = (r - g) / (mx - mn) + 4;
    return h < 0 ? h * 60 + 360 : h * 60;
}

TEST(TextColour, ContrastOfKnownPairs)
{
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    // The faults this guards against: black and blue on a dark window.
    EXPECT_LT(ContrastRatio({0, 0, 0}, {53, 53, 53}), 2.0);
    EXPECT_LT(ContrastRatio({0, 0, 255}, {53, 53, 53}), 2.0);
}

const Rgb kDocumented[] = {{0, 0, 0}, {0, 0, 255}, {255, 0, 0}};

TEST(TextColour, LightBackgroundsKeepTheDocumentedColoursExactly)
{
    for (const Rgb background : {Rgb{255, 255, 255}, Rgb{240, 240, 240}, Rgb{239, 239, 239}, Rgb{200, 200, 180}})
        for (const Rgb c : kDocumented)
            EXPECT_EQ(ReadableTextColour(c, background), c);
}

TEST(TextColour, DarkBackgroundsGetLighterShadesOfTheSameHueThatPass)
{
    for (const Rgb background : {Rgb{0, 0, 0}, Rgb{30, 30, 30}, Rgb{53, 53, 53}, Rgb{42, 46, 50}, Rgb{90, 90, 90}}) {
        ASSERT_TRUE(IsDarkBackground(background));
        for (const Rgb c : kDocumented) {
            const Rgb shown = ReadableTextColour(c, background);
            EXPECT_GE(ContrastRatio(shown, background), MinimumTextContrast)
                << int(background.r) << " " << int(c.r) << "," << int(c.g) << "," << int(c.b);
            EXPECT_GE(RelativeLuminance(shown), RelativeLuminance(c));  // never darker
            if (c == Rgb{0, 0, 0})
                EXPECT_TRUE(shown.r == shown.g && shown.g == shown.b);  // a grey
            else
                EXPECT_NEAR(Hue(shown), Hue(c), 1.0);
        }
    }
    // Blue stays blue rather than washing out to white on a usual dark window.
    const Rgb blue = ReadableTextColour({0, 0, 255}, {53, 53, 53});
    EXPECT_EQ(blue.b, 255);
    EXPECT_LT(blue.r, 200);
}

}  // namespace
}  // namespace ql
