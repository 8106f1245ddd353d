// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/GrayImage.h"

#include <QImage>

namespace ql::ocr::gui {

// A Qt picture of any format as the recognition core's grey picture.
GrayImage GrayImageOf(const QImage& image);

}  // namespace ql::ocr::gui
