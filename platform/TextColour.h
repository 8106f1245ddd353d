// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text colours that stay readable on any background. The window's documented
// colours (black questions, blue answers, red notices) assume a light
// window; on a dark one they would be all but invisible.

#include <cstdint>

namespace ql {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The usual least contrast for body text (WCAG 2, level AA).
inline constexpr double MinimumTextContrast = 4.5;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);

// Contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(Rgb a, Rgb b);

// True when light text reads better on the background than dark text.
bool IsDarkBackground(Rgb background);

// The colour to paint text of the documented colour on the background: the
// documented colour itself on a light background; on a dark one, the same
// hue mixed with just enough white to pass MinimumTextContrast with a small
// margin (black becomes a light grey, blue a light blue, red a light red).
Rgb ReadableTextColour(Rgb documented, Rgb background);

}  // namespace ql
