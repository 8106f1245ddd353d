// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JpegCompressor.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
#include <new>

namespace ql {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return.
// It jumps back to the guard that started the library call; only C frames
// and frames without destructors lie in between. Exceptions are thrown from
// the guard, never through the library.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr)
{
    // Warnings are not worth a line on stderr in a GUI tool.
}

// Destination manager that collects the encoded bytes in a vector.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* out;
};

constexpr size_t ChunkBytes = 64 * 1024;

bool Grow(VectorDestination& dest, size_t used)
{
    try {
        dest.out->resize(used + ChunkBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dest.pub.next_output_byte = dest.out->data() + used;
    dest.pub.free_in_buffer = ChunkBytes;
    return true;
}

void InitDestination(j_compress_ptr cinfo)
{
    auto& dest = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!Grow(dest, 0))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    // The library calls this only when the whole buffer is full.
    auto& dest = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!Grow(dest, dest.out->size()))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto& dest = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest.out->resize(dest.out->size() - dest.pub.free_in_buffer);
}

void CheckImage(const RgbImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        throw JpegError("the picture is empty");
    if (image.rgb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
        throw JpegError("the picture's pixel data does not match its size");
}

// Runs library calls; a fatal library error becomes a JpegError here, after
// the object is reset with abort so that it can be used again.
template <typename Calls>
void Guarded(jpeg_compress_struct& cinfo, ErrorManager& err, Calls calls)
{
    if (setjmp(err.jump)) {
        jpeg_abort_compress(&cinfo);
        throw JpegError(err.message);
    }
    calls();
}

}  // namespace

struct JpegCompressor::State {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDestination dest;
};

JpegCompressor::JpegCompressor() : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = OnFatalError;
    s.err.pub.output_message = OnMessage;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_compress(&s.cinfo);  // frees what a half-made object holds, if anything
        throw JpegError(s.err.message);
    }
    jpeg_create_compress(&s.cinfo);
    s.dest.pub.init_destination = InitDestination;
    s.dest.pub.empty_output_buffer = EmptyOutputBuffer;
    s.dest.pub.term_destination = TermDestination;
}

JpegCompressor::~JpegCompressor()
{
    if (state_)
        jpeg_destroy_compress(&state_->cinfo);
}

JpegCompressor::JpegCompressor(JpegCompressor&&) noexcept = default;

JpegCompressor& JpegCompressor::operator=(JpegCompressor&& other) noexcept
{
    if (this != &other) {
        if (state_)
            jpeg_destroy_compress(&state_->cinfo);
        state_ = std::move(other.state_);
    }
    return *this;
}

std::vector<std::uint8_t> JpegCompressor::Compress(const RgbImage& image, int quality)
{
    if (!state_)
        throw JpegError("the JPEG compressor was moved from");
    CheckImage(image);
    State& s = *state_;
    std::vector<std::uint8_t> out;
    s.dest.out = &out;
    jpeg_compress_struct& cinfo = s.cinfo;
    Guarded(cinfo, s.err, [&] {
        cinfo.dest = &s.dest.pub;
        cinfo.image_width = static_cast<JDIMENSION>(image.width);
        cinfo.image_height = static_cast<JDIMENSION>(image.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        const size_t stride = static_cast<size_t>(image.width) * 3;
        while (cinfo.next_scanline < cinfo.image_height) {
            // libjpeg takes non-const rows but only reads them.
            JSAMPROW row = const_cast<JSAMPLE*>(image.rgb.data() + cinfo.next_scanline * stride);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    s.dest.out = nullptr;
    return out;
}

}  // namespace ql
