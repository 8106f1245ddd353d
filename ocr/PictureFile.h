// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/GrayImage.h"

#include <stdexcept>
#include <string>

namespace ql::ocr {

// A picture file that is missing or cannot be decoded; the message names the file.
struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a PNG, JPEG, BMP, TIFF, GIF, WebP or PNM file as grey. Throws
// PictureError when the file is missing, unreadable or not a picture.
GrayImage ReadPictureFile(const std::string& path);

}  // namespace ql::ocr
