// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The screenshot saved when a search finds nothing.

#include "app/FileError.h"
#include "app/JpegError.h"
#include "app/RgbImage.h"

#include <QImage>

#include <functional>
#include <stdexcept>
#include <string>

namespace ql {

// The screen could not be read (no screen, or the platform refused).
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the picture comes from: the primary screen, or a stand-in in tests.
using ScreenGrabber = std::function<QImage()>;
QImage GrabScreen();

// The picture as packed RGB rows.
RgbImage ToRgbImage(const QImage& image);

// Fills the bitmap with the whole primary screen. Throws CaptureError when
// the grab gives nothing; the bitmap is then left as it was.
void CaptureScreen(RgbImage& bitmap, const ScreenGrabber& grab = GrabScreen);

// Saves the screen as dir + "/xl<yyyymmdd><hhmmss>.jpg" (JPEG, quality 80),
// creating dir if needed (app/ScreenPic.h names it), and returns the file's
// path. Throws CaptureError, FileError or JpegError; on any failure no file
// is left behind.
std::string CaptureScreenToFile(const std::string& dir, const ScreenGrabber& grab = GrabScreen);

}  // namespace ql
