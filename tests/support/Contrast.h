// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Measuring what the program paints: the contrast of two Qt colours by the
// rule the program's colours follow (platform/TextColour.h), 1 (none) to 21
// (black on white), and the colours an icon's lines are drawn in.

#include "platform/TextColour.h"

#include <QColor>
#include <QIcon>
#include <QImage>

#include <set>

namespace ql::test {

inline double Contrast(const QColor& a, const QColor& b)
{
    const auto rgb = [](const QColor& c) {
        return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())};
    };
    return ContrastRatio(rgb(a), rgb(b));
}

// The colours of an icon's fully opaque pixels at 32 pixels: the cores of
// its lines, where they are painted in their own colour.
inline std::set<QRgb> OpaqueColours(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

}  // namespace ql::test
