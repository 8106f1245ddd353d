// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PanelPicture.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace ql::test {
namespace {

// Registers the font file with Qt's font database and returns its first family name. It returns an
// empty string if the file does not load or names no family.
QString FamilyOf(const char* fontFile)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(fontFile));
    const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return names.isEmpty() ? QString() : names.first();
}

struct Theme {
    QColor paper, header, question, option, frame;
};

// Light and Dark each give colours for paper, header, question, options and frame.
const Theme Light{QColor(232, 220, 190), QColor(150, 50, 30), QColor(50, 35, 20), QColor(30, 45, 90),
                  QColor(140, 110, 70)};
const Theme Dark{QColor(38, 42, 58), QColor(230, 190, 90), QColor(240, 232, 210), QColor(190, 215, 240),
                 QColor(120, 100, 60)};

// Paper with blotches (a few slow waves) and grain, as the game's parchment.
void PaintTexture(QImage& image, const QColor& paper, std::uint32_t seed)
{
    // Seeded from p.seed, so one seed always gives the same texture.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Wave {
        double fx, fy, phase, amplitude;
    };
    std::vector<Wave> waves;
    // Four waves, each with frequencies below 0.05 per pixel, a phase in [0, 6.3) and an amplitude
    // of 4 to 10.
    for (int k = 0; k < 4; ++k)
        waves.push_back({unit(random) * 0.05, unit(random) * 0.05, unit(random) * 6.3, 4 + unit(random) * 6});
    std::uniform_int_distribution<int> grain(-10, 10);
    for (int y = 0; y < image.height(); ++y) {
        // The code writes whole QRgb words per pixel, which relies on the 32-bit image
        // RenderPanelPicture creates.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel's offset is grain from -10 to 10 plus every wave, rounded, added to each
            // channel and clamped. For example, red 232 with an offset of +30 gives 255.
            double d = grain(random);
            for (const Wave& w : waves)
                d += w.amplitude * std::sin(w.fx * x + w.fy * y + w.phase);
            const int v = static_cast<int>(std::lround(d));
            line[x] = qRgb(std::clamp(paper.red() + v, 0, 255), std::clamp(paper.green() + v, 0, 255),
                           std::clamp(paper.blue() + v, 0, 255));
        }
    }
}

// Cuts every `chars` characters, with no regard for words: "abcdefg" with 3 gives "abc", "def",
// "g". chars must be above zero or `at` never advances.
QStringList Wrapped(const QString& text, int chars)
{
    QStringList lines;
    for (int at = 0; at < text.size(); at += chars)
        lines << text.mid(at, chars);
    return lines;
}

}  // namespace

// k counts from 0. For k = 2 the label is "C", or U+2460 + 2, "③", when labels are circled.
QString OptionLabel(OptionLabels labels, int k)
{
    if (labels == OptionLabels::Circled)
        return QString(QChar(0x2460 + k));
    return QString(QChar('A' + k));
}

QImage RenderPanelPicture(const PanelPicture& p)
{
    const Theme& theme = p.dark ? Dark : Light;
    QFont font(FamilyOf(p.fontFile));
    font.setPixelSize(p.pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    QFont headerFont = font;
    // The header font is 4/5 of the text size and at least 10 pixels; 18 gives 14.
    headerFont.setPixelSize(std::max(10, p.pixelSize * 4 / 5));
    const QFontMetrics metrics(font);
    const QFontMetrics headerMetrics(headerFont);

    QStringList options;
    for (int k = 0; k < p.options.size(); ++k) {
        // The separators are indexed by the enum's value, so their order must follow OptionLabels:
        // Comma, Dot, Colon, Bracket, Circled.
        static const char* const separators[] = {"、", ".", ":", ")", " "};
        options << OptionLabel(p.labels, k) + QString::fromUtf8(separators[static_cast<int>(p.labels)]) + p.options[k];
    }
    const QStringList questionLines = Wrapped(p.question, p.wrapChars);
    const int margin = p.pixelSize;
    const int lineHeight = metrics.height() * 3 / 2;
    int optionWidth = 0;
    for (const QString& o : options)
        optionWidth = std::max(optionWidth, metrics.horizontalAdvance(o));
    const int gap = 3 * p.pixelSize;  // between the columns of the grid
    const bool grid = p.layout == OptionLayout::Grid;
    int contentWidth = headerMetrics.horizontalAdvance(p.header);
    for (const QString& q : questionLines)
        contentWidth = std::max(contentWidth, metrics.horizontalAdvance(q));
    // The panel is as wide as its widest part. In a grid the options need two columns plus the gap
    // between them.
    contentWidth = std::max(contentWidth, grid ? 2 * optionWidth + gap : optionWidth);
    // The second column starts columnWidth after the first. With options 100 wide, a gap of 54 and
    // content 400 wide, it is max(154, 200) = 200.
    const int columnWidth =
        grid ? std::max(optionWidth + gap, contentWidth / 2) : 0;  // the grid's cells span the panel
    // The grid needs half as many rows as options, rounded up: 4 or 3 options give 2 rows.
    const int optionRows = grid ? (static_cast<int>(options.size()) + 1) / 2 : static_cast<int>(options.size());
    // The height is the sum of what is drawn below, in the same order: margins, two header lines,
    // question lines, a half-size gap and the option rows.
    const int height = 2 * margin + headerMetrics.height() * 2 + static_cast<int>(questionLines.size()) * lineHeight +
                       p.pixelSize / 2 + optionRows * lineHeight;

    QImage image(contentWidth + 2 * margin, height, QImage::Format_RGB32);
    PaintTexture(image, theme.paper, p.seed);
    {
        // The painter lives in its own scope so it has finished with the image before the image is
        // scaled or replaced.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QPen(theme.frame, 3));
        // The 3-pixel frame is inset by 2.5 so its stroke stays inside the image.
        painter.drawRoundedRect(QRectF(2.5, 2.5, image.width() - 5, image.height() - 5), 8, 8);
        int y = margin;
        painter.setFont(headerFont);
        painter.setPen(theme.header);
        // drawText takes a baseline, so adding the ascent puts the top of the text at y.
        painter.drawText(margin, y + headerMetrics.ascent(), p.header);
        y += headerMetrics.height() * 2;
        painter.setFont(font);
        painter.setPen(theme.question);
        for (const QString& q : questionLines) {
            painter.drawText(margin, y + metrics.ascent(), q);
            y += lineHeight;
        }
        y += p.pixelSize / 2;
        painter.setPen(theme.option);
        for (int k = 0; k < options.size(); ++k) {
            // In the grid, options fill row by row: k = 3 lands in column 1, row 1.
            const int column = grid ? k % 2 : 0;
            const int row = grid ? k / 2 : k;
            painter.drawText(margin + column * columnWidth, y + row * lineHeight + metrics.ascent(), options[k]);
        }
    }
    // Scaling happens after drawing, so the text is resampled the way a scaled window's is.
    if (p.scale != 1.0)
        image = image.scaled(static_cast<int>(std::lround(image.width() * p.scale)),
                             static_cast<int>(std::lround(image.height() * p.scale)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    // The JPEG round trip happens in memory and adds compression artefacts. Converting back to
    // RGB32 keeps the returned format the same either way.
    if (p.jpegQuality > 0) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", p.jpegQuality);
        image = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

}  // namespace ql::test
