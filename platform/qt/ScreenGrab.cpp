// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace ql::qt {

// A null QRect selects the whole-screen branch of GrabScreenRegion.
QImage GrabPrimaryScreen() { return GrabScreenRegion(QRect()); }

QImage GrabScreenRegion(const QRect& region)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window id 0 asks for the whole screen; the region's coordinates are passed through
    // unchanged.
    const QPixmap pixmap = region.isNull()
                               ? screen->grabWindow(0)
                               : screen->grabWindow(0, region.x(), region.y(), region.width(), region.height());
    if (pixmap.isNull())
        return {};
    // Converted so callers always get RGB888 whatever format the platform hands out.
    return pixmap.toImage().convertToFormat(QImage::Format_RGB888);
}

QImage CropScreenPicture(const QImage& screen, const QRect& region)
{
    if (screen.isNull())
        return {};
    // A null region yields the whole picture, still converted to RGB888.
    if (region.isNull())
        return screen.convertToFormat(QImage::Format_RGB888);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const int screenWidth = primary ? primary->geometry().width() : 0;
    // Picture width over screen width: a 3840-wide picture of a 1920-wide screen gives 2, so
    // region (100,50,200,100) becomes (200,100,400,200); with no screen the scale stays 1.
    const qreal scale = screenWidth > 0 ? qreal(screen.width()) / screenWidth : 1.0;
    // toAlignedRect rounds outward to whole pixels, and the intersection clips to the picture, so
    // a region wholly outside ends empty.
    const QRect scaled = QRectF(region.x() * scale, region.y() * scale, region.width() * scale, region.height() * scale)
                             .toAlignedRect()
                             .intersected(screen.rect());
    if (scaled.isEmpty())
        return {};
    return screen.copy(scaled).convertToFormat(QImage::Format_RGB888);
}

}  // namespace ql::qt
