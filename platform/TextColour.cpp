// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextColour.h"

#include <algorithm>
#include <cmath>

namespace ql {
namespace {

// A little above the minimum, so that the thin strokes of a small font,
// which antialiasing lightens, still pass.
constexpr double TargetContrast = MinimumTextContrast + 0.5;
// Steps of the mix towards white; each one moves a channel by 1/64 of the way.
constexpr int MixSteps = 64;

double Linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t TowardsWhite(std::uint8_t channel, int step)
{
    return static_cast<std::uint8_t>(channel + (255 - channel) * step / MixSteps);
}

}  // namespace

double RelativeLuminance(Rgb colour)
{
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkBackground(Rgb background)
{
    return ContrastRatio(background, Rgb{255, 255, 255}) > ContrastRatio(background, Rgb{0, 0, 0});
}

Rgb ReadableTextColour(Rgb documented, Rgb background)
{
    if (!IsDarkBackground(background))
        return documented;
    // Mixing with white keeps the hue: every channel moves by the same share
    // of its distance to 255.
    for (int step = 0; step < MixSteps; ++step) {
        const Rgb mixed{TowardsWhite(documented.r, step), TowardsWhite(documented.g, step),
                        TowardsWhite(documented.b, step)};
        if (ContrastRatio(mixed, background) >= TargetContrast)
            return mixed;
    }
    return Rgb{255, 255, 255};
}

}  // namespace ql
