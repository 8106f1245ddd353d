#include "platform/qt/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace ql::qt {

QImage GrabPrimaryScreen() { return GrabScreenRegion(QRect()); }

QImage GrabScreenRegion(const QRect& region) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QPixmap pixmap = region.isNull()
                             ? screen->grabWindow(0)
                             : screen->grabWindow(0, region.x(), region.y(), region.width(), region.height());
  if (pixmap.isNull()) return {};
  return pixmap.toImage().convertToFormat(QImage::Format_RGB888);
}

}  // namespace ql::qt
