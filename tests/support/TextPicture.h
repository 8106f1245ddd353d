// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures of question lines, rendered here from Debian's CJK fonts, for the
// recognition tests and benchmarks. Needs a QGuiApplication.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace ql::test {

// Font files of the faces the tests and benchmarks use (scripts/setup.sh installs them).
inline constexpr const char* FontSansFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline constexpr const char* FontSongFile = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
inline constexpr const char* FontKaiFile = "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf";

struct TextPicture {
    QString text;
    const char* fontFile = FontSansFile;
    int pixelSize = 18;
    QColor ink = Qt::black;
    QColor paper = Qt::white;
    double rotationDegrees = 0;
    int noise = 0;           // largest change of a pixel's grey level, at random
    std::uint32_t seed = 1;  // of the noise
    int margin = 8;
};

// The text on one line in a box just large enough, RGB32.
QImage RenderTextPicture(const TextPicture& picture);

}  // namespace ql::test
