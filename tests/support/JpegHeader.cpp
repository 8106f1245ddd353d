// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/JpegHeader.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace ql::test {
namespace {

// libjpeg's default error handler ends the process; a broken file must only
// fail the test.
struct ErrorJump {
    // pub comes first, so the jpeg_error_mgr pointer libjpeg stores in cinfo->err can be cast back
    // to the whole ErrorJump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Called by libjpeg on a fatal error. It jumps back to ReadJpegHeader's setjmp, which then returns
// 1.
[[noreturn]] void Failed(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1); }

}  // namespace

JpegHeader ReadJpegHeader(const std::string& path)
{
    JpegHeader h;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives ok == false and zeroes.
    if (!f)
        return h;
    jpeg_decompress_struct cinfo{};
    ErrorJump err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = Failed;
    // setjmp returns 0 on the first pass and 1 after Failed, which skips straight to the cleanup
    // below.
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
            h.ok = true;
            h.width = static_cast<int>(cinfo.image_width);
            h.height = static_cast<int>(cinfo.image_height);
            h.components = cinfo.num_components;
            h.progressive = cinfo.progressive_mode;
        }
    }
    // Reached on success, on a bad header and after an error jump alike.
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return h;
}

}  // namespace ql::test
