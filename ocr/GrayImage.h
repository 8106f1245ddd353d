// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ql::ocr {

// An 8-bit grey picture, rows top to bottom, 0 black to 255 white. The one
// picture type of the recognition core: files, screen grabs and the prepared
// picture handed to Tesseract are all one of these.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height bytes, no row padding

    GrayImage() = default;
    GrayImage(int w, int h, std::uint8_t fill = 255);

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace ql::ocr
