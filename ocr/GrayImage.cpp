#include "ocr/GrayImage.h"

namespace ql::ocr {

GrayImage::GrayImage(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill)
{
}

GrayImage GrayFromRgb(const std::uint8_t* data, int width, int height, size_t bytesPerLine, int bytesPerPixel)
{
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<size_t>(x) * bytesPerPixel;
            // ITU-R BT.601 luma in integer steps of 1/256.
            out.At(x, y) = static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8);
        }
    }
    return out;
}

}  // namespace ql::ocr
