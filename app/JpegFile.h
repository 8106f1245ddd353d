// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/FileError.h"
#include "app/JpegError.h"
#include "app/RgbImage.h"

#include <cstdint>
#include <string>

namespace ql {

// Encodes the picture as a baseline colour JPEG of the given quality and
// writes it to FileName, replacing a file of that name. Throws JpegError when
// the encoder fails (the file is then left alone) and FileError when the file
// cannot be created or written (a partly written file is removed).
void SaveJpegFile(const RgbImage& bitmap, const std::string& FileName, std::uint8_t Quality);

}  // namespace ql
