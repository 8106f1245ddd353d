// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JpegFile.h"

#include "app/JpegCompressor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace ql {
namespace {

using test::ReadFile;
using test::TempDir;

// progressive starts true, so the EXPECT_FALSE below passes only if the header was actually read.
struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    bool progressive = true;
    int firstLumaStep = 0;  // first entry of quantisation table 0
    std::vector<std::uint8_t> rgb;
};

// pub must stay the first member: libjpeg keeps only a pointer to it, and DecodeFailed casts that
// pointer back to the whole struct to reach jump.
struct DecodeError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void DecodeFailed(j_common_ptr cinfo)
{
    // This replaces libjpeg's default error_exit, which ends the process, with a jump back into
    // Decode.
    std::longjmp(reinterpret_cast<DecodeError*>(cinfo->err)->jump, 1);
}

// Decodes with libjpeg itself; false when the bytes are no JPEG it accepts.
bool Decode(const std::string& bytes, Decoded& out)
{
    jpeg_decompress_struct cinfo{};
    DecodeError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = DecodeFailed;
    // setjmp returns 0 on the first pass. After DecodeFailed jumps here it returns 1, and the
    // decompressor is destroyed before false is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    out.progressive = cinfo.progressive_mode;
    out.components = cinfo.num_components;
    if (cinfo.quant_tbl_ptrs[0])
        out.firstLumaStep = cinfo.quant_tbl_ptrs[0]->quantval[0];
    // RGB output gives three bytes per pixel whatever the stored colour space, which is the layout
    // PixelAt reads.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written at its row offset: scanline × width × 3 bytes into the buffer.
        JSAMPROW row = out.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Four colour bands (red, green, blue, white) over the width.
RgbImage Bands(int width, int height)
{
    RgbImage img{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 3)};
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                img.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = colours[x * 4 / width][c];
    return img;
}

std::array<int, 3> PixelAt(const Decoded& d, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * d.width + x) * 3;
    return {d.rgb[i], d.rgb[i + 1], d.rgb[i + 2]};
}

bool Near(std::array<int, 3> got, std::array<int, 3> want)
{
    // Lossy encoding shifts colours, most near band edges and in chroma; each channel may drift by
    // up to 24.
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 24)
            return false;
    return true;
}

// True when the stream holds a baseline frame header (SOF0, FF C0) and no
// progressive one (SOF2, FF C2). Marker bytes cannot occur inside entropy
// data (FF there is always followed by 00), so a byte scan is exact enough.
bool HasMarker(const std::string& bytes, unsigned char marker)
{
    // i + 1 < size keeps the pair inside the string, so an empty or one-byte string returns false.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == marker)
            return true;
    return false;
}

TEST(SaveJpegFile, WritesABaselineColourJpegOfThePicture)
{
    TempDir dir;
    const std::string file = dir.File("shot.jpg");
    SaveJpegFile(Bands(1024, 768), file, 80);

    const std::string bytes = ReadFile(file);
    ASSERT_GE(bytes.size(), 4u);
    // The start-of-image marker at the front and the end-of-image marker at the back show that a
    // whole stream was written.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    EXPECT_TRUE(HasMarker(bytes, 0xC0));
    EXPECT_FALSE(HasMarker(bytes, 0xC2));

    Decoded d;
    ASSERT_TRUE(Decode(bytes, d));
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.components, 3);
    EXPECT_FALSE(d.progressive);
    // Quality 80 scales the standard luminance table to 40%: its first step 16 becomes 6.
    EXPECT_EQ(d.firstLumaStep, 6);
    EXPECT_TRUE(Near(PixelAt(d, 100, 100), {255, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(d, 380, 700), {0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(d, 640, 10), {0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(d, 1000, 400), {255, 255, 255}));
}

TEST(SaveJpegFile, QualityChangesTheEncoding)
{
    JpegCompressor compressor;
    const RgbImage img = Bands(64, 48);
    // The same compressor serves several pictures; lower quality, fewer bytes
    // for this sharp-edged picture.
    const auto q80 = compressor.Compress(img, 80);
    const auto q10 = compressor.Compress(img, 10);
    EXPECT_LT(q10.size(), q80.size());
    // A second quality-80 run after the quality-10 one gives identical bytes, so a call leaves no
    // setting behind for the next.
    EXPECT_EQ(compressor.Compress(img, 80), q80);
}

TEST(SaveJpegFile, ReplacesAnExistingFile)
{
    TempDir dir;
    // The 500000-byte filler means a smaller file after the save shows it was truncated, not
    // overwritten in place.
    const std::string file = dir.Write("shot.jpg", std::string(500000, 'x'));
    SaveJpegFile(Bands(32, 16), file, 80);
    Decoded d;
    ASSERT_TRUE(Decode(ReadFile(file), d));
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 16);
    EXPECT_LT(ReadFile(file).size(), 500000u);
}

TEST(SaveJpegFile, UnwritablePathRaisesNamingTheFile)
{
    TempDir dir;
    // Below a regular file: no one can create it, root included.
    const std::string file = dir.Write("plain", "x") + "/shot.jpg";
    try {
        SaveJpegFile(Bands(8, 8), file, 80);
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
}

TEST(SaveJpegFile, BadPicturesRaiseAndLeaveTheFileAlone)
{
    TempDir dir;
    const std::string file = dir.Write("shot.jpg", "old");
    // The cases are an empty picture, a buffer one byte short of 4×4×3 = 48, and a width the
    // format cannot hold.
    const RgbImage bad[] = {
        {0, 0, {}},
        {4, 4, std::vector<std::uint8_t>(4 * 4 * 3 - 1)},
        {70000, 1, std::vector<std::uint8_t>(70000 * 3)},  // beyond JPEG's 65500 limit
    };
    for (const RgbImage& img : bad)
        EXPECT_THROW(SaveJpegFile(img, file, 80), JpegError) << img.width << "x" << img.height;
    // None of the three failures changed the file's content.
    EXPECT_EQ(ReadFile(file), "old");
}

TEST(JpegCompressor, UsableAfterAnEncoderErrorAndMovable)
{
    JpegCompressor first;
    // After this failing call the compressor must still work for a later Compress.
    EXPECT_THROW(first.Compress({70000, 1, std::vector<std::uint8_t>(70000 * 3)}, 80), JpegError);
    JpegCompressor second = std::move(first);
    const auto bytes = second.Compress(Bands(16, 16), 80);
    Decoded d;
    ASSERT_TRUE(Decode(std::string(bytes.begin(), bytes.end()), d));
    EXPECT_EQ(d.width, 16);
    // Moving back into the moved-from first shows that it can take a new state and compress again.
    first = std::move(second);
    EXPECT_FALSE(first.Compress(Bands(8, 8), 50).empty());
}

}  // namespace
}  // namespace ql
