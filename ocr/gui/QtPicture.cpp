// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/gui/QtPicture.h"

#include <algorithm>

namespace ql::ocr::gui {

// A null image gives an empty picture.
GrayImage GrayImageOf(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    GrayImage out(gray.width(), gray.height());
    // Rows are copied one at a time because a QImage scan line may be padded past width bytes.
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), &out.At(0, y));
    return out;
}

}  // namespace ql::ocr::gui
