// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

namespace ql::qt {

// The whole primary screen as 24-bit RGB (QImage::Format_RGB888), as large as
// the screen in device pixels. A null image when there is no screen or the
// platform refuses to hand out its contents (as some Wayland sessions do).
QImage GrabPrimaryScreen();

// The part of the primary screen inside region (screen pixels), the same
// way; a null region grabs the whole screen.
QImage GrabScreenRegion(const QRect& region);

// The part of a whole-screen picture inside region (screen pixels, scaled
// when the picture has the screen's device pixels), as 24-bit RGB; the whole
// picture for a null region, a null image when the region lies outside it.
QImage CropScreenPicture(const QImage& screen, const QRect& region);

}  // namespace ql::qt
