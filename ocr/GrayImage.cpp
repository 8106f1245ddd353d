// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/GrayImage.h"

namespace ql::ocr {

// Negative sizes allocate no pixels but are kept, so Empty() still reports them.
GrayImage::GrayImage(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill)
{ }

}  // namespace ql::ocr
