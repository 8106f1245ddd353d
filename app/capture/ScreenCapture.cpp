// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/capture/ScreenCapture.h"

#include "app/JpegFile.h"
#include "app/ScreenPic.h"
#include "platform/qt/ScreenGrab.h"

#include <chrono>
#include <cstring>

namespace ql {

namespace {
constexpr std::uint8_t kQuality = 80;
}

QImage GrabScreen() { return qt::GrabPrimaryScreen(); }

RgbImage ToRgbImage(const QImage& image)
{
    // Converts only when needed; the result is always packed 24-bit RGB.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    RgbImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    // For example, width 3 needs 9 bytes per row here, while the QImage scan line holds 12.
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    out.rgb.resize(row * static_cast<std::size_t>(out.height));
    // QImage pads its rows to 4 bytes; RgbImage does not.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgb.data() + row * static_cast<std::size_t>(y), rgb.constScanLine(y), row);
    return out;
}

void CaptureScreen(RgbImage& bitmap, const ScreenGrabber& grab)
{
    const QImage screen = grab();
    // The throw comes before the assignment, so the caller's bitmap is untouched on failure.
    if (screen.isNull() || screen.width() <= 0 || screen.height() <= 0)
        throw CaptureError("The screen could not be read");
    bitmap = ToRgbImage(screen);
}

std::string CaptureScreenToFile(const std::string& dir, const ScreenGrabber& grab)
{
    // The directory and name are settled first; a file is written only after the grab has
    // succeeded.
    EnsureScreenPicDir(dir);
    const std::string fileName = ScreenPicFileName(dir, std::chrono::system_clock::now());
    RgbImage bitmap;
    CaptureScreen(bitmap, grab);
    SaveJpegFile(bitmap, fileName, kQuality);
    return fileName;
}

}  // namespace ql
