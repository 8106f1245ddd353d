#include "platform/qt/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace ql::qt {

QImage GrabPrimaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QPixmap pixmap = screen->grabWindow(0);
  if (pixmap.isNull()) return {};
  return pixmap.toImage().convertToFormat(QImage::Format_RGB888);
}

}  // namespace ql::qt
