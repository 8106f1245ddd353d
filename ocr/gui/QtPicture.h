#pragma once

#include "ocr/GrayImage.h"

#include <QImage>

namespace ql::ocr::gui {

// A Qt picture of any format as the recognition core's grey picture.
GrayImage GrayImageOf(const QImage& image);

}  // namespace ql::ocr::gui
