// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures of the game's quiz panel, rendered here for the recognition tests
// and benchmarks: a header line (stage, question number, seconds left), the
// question (wrapped when longer than the panel is wide), four options in a
// 2x2 grid or a column, on a textured background, light or dark, optionally
// scaled as a 125% desktop scales the game's window and saved as JPEG.
// Needs a QGuiApplication.

#include "tests/support/TextPicture.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ql::test {

enum class OptionLayout { Grid, Column };
enum class OptionLabels { Comma, Dot, Colon, Bracket, Circled };  // A、 A. A: A) ①

struct PanelPicture {
    QString header = QStringLiteral("科举·乡试  第7题  剩余12秒");
    QString question;
    QStringList options;  // shown in this order, labelled A, B, C ...
    OptionLayout layout = OptionLayout::Grid;
    OptionLabels labels = OptionLabels::Comma;
    const char* fontFile = FontSansFile;
    int pixelSize = 18;
    int wrapChars = 12;  // the question wraps after this many characters
    bool dark = false;
    double scale = 1.0;      // 1.25: drawn at 100% and scaled up smoothly, as a desktop does
    int jpegQuality = 0;     // 0: as drawn; else saved and read back as a JPEG of this quality
    std::uint32_t seed = 1;  // of the background's texture
};

// The label of the k-th option as the panel shows it, without separator:
// "A".."D" or "①".."④".
QString OptionLabel(OptionLabels labels, int k);

// RGB32.
QImage RenderPanelPicture(const PanelPicture& panel);

}  // namespace ql::test
