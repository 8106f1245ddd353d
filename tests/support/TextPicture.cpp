// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TextPicture.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <random>

namespace ql::test {
namespace {

QString FamilyOf(const char* fontFile)
{
    // Each font file is added to the font database once per process, and the family it gives is
    // kept by file name; a file that cannot be loaded caches an empty family.
    static QHash<QString, QString> families;
    const QString file = QString::fromUtf8(fontFile);
    auto it = families.find(file);
    if (it == families.end()) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        it = families.insert(file, names.isEmpty() ? QString() : names.first());
    }
    return *it;
}

}  // namespace

QImage RenderTextPicture(const TextPicture& p)
{
    QFont font(FamilyOf(p.fontFile));
    font.setPixelSize(p.pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    // The box is the text's advance and line height plus the margin on each side: a 100-pixel
    // advance with margin 8 gives a width of 116.
    const int width = metrics.horizontalAdvance(p.text) + 2 * p.margin;
    const int height = metrics.height() + 2 * p.margin;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(p.paper);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(p.ink);
        painter.drawText(p.margin, p.margin + metrics.ascent(), p.text);
    }
    if (p.rotationDegrees != 0) {
        image = image.transformed(QTransform().rotate(p.rotationDegrees), Qt::SmoothTransformation);
        // The corners the turn uncovered take the box's colour.
        QImage boxed(image.size(), QImage::Format_RGB32);
        boxed.fill(p.paper);
        QPainter painter(&boxed);
        painter.drawImage(0, 0, image.convertToFormat(QImage::Format_ARGB32));
        image = boxed;
    }
    if (p.noise > 0) {
        // A fixed seed gives the same noise on every run, so a picture can be rebuilt exactly.
        std::mt19937 random(p.seed);
        std::uniform_int_distribution<int> change(-p.noise, p.noise);
        for (int y = 0; y < image.height(); ++y) {
            // Reading the line as QRgb holds because every path leaves the image RGB32, four bytes
            // per pixel.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // One offset moves all three channels alike: with noise 10 it lies in -10..10, and
                // a white pixel with +6 stays 255 by clamping while -6 gives 249.
                const int d = change(random);
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                               std::clamp(qBlue(c) + d, 0, 255));
            }
        }
    }
    return image;
}

}  // namespace ql::test
