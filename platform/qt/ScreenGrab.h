#pragma once

#include <QImage>

namespace ql::qt {

// The whole primary screen as 24-bit RGB (QImage::Format_RGB888), as large as
// the screen in device pixels. A null image when there is no screen or the
// platform refuses to hand out its contents (as some Wayland sessions do).
QImage GrabPrimaryScreen();

}  // namespace ql::qt
