// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql::test {

// What libjpeg itself reads from a file's header: proof that the file is a
// real JPEG, and its size and kind.
struct JpegHeader {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool progressive = true;
};
JpegHeader ReadJpegHeader(const std::string& path);

}  // namespace ql::test
