// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/JpegError.h"
#include "app/RgbImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ql {

// Owns one libjpeg compression object. Encoder failures surface as
// JpegError; the object stays usable after one.
class JpegCompressor {
public:
    JpegCompressor();
    ~JpegCompressor();
    JpegCompressor(JpegCompressor&&) noexcept;
    JpegCompressor& operator=(JpegCompressor&&) noexcept;
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    // A baseline colour JPEG of the image: library defaults, quality tables
    // scaled for quality (1..100) with baseline values forced.
    std::vector<std::uint8_t> Compress(const RgbImage& image, int quality);

private:
    struct State;
    std::unique_ptr<State> state_;  // libjpeg keeps pointers into it, so it never moves
};

}  // namespace ql
