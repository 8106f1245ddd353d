// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/PictureFile.h"

#include <leptonica/allheaders.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace ql::ocr {
namespace {

// Lets unique_ptr free a Pix through pixDestroy, which takes the pointer's address, so every throw
// below still frees the pictures already read.
struct PixFree {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

}  // namespace

GrayImage ReadPictureFile(const std::string& path)
{
    struct stat st { };
    // stat first, so a missing path gets errno's own message and a directory its own, before
    // Leptonica is asked to decode anything.
    if (stat(path.c_str(), &st) != 0)
        throw PictureError(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw PictureError(path + ": 不是文件");
    // Leptonica reports its failures on stderr by itself; ours say it once.
    setMsgSeverity(L_SEVERITY_NONE);
    PixPtr pix(pixRead(path.c_str()));
    if (!pix)
        throw PictureError(path + ": 不是可以读取的图片");
    // Any depth, colour included, becomes 8-bit grey; the 0 asks for no colormap, so each byte
    // read below is a grey level.
    PixPtr gray(pixConvertTo8(pix.get(), 0));
    if (!gray)
        throw PictureError(path + ": 不支持的图片格式");

    const int width = static_cast<int>(pixGetWidth(gray.get()));
    const int height = static_cast<int>(pixGetHeight(gray.get()));
    GrayImage out(width, height);
    const l_uint32* data = pixGetData(gray.get());
    const l_int32 wordsPerLine = pixGetWpl(gray.get());
    for (int y = 0; y < height; ++y) {
        // Leptonica pads each row to whole 32-bit words, so rows start wordsPerLine words apart
        // rather than width bytes apart; GET_DATA_BYTE picks byte x out of those words in
        // Leptonica's byte order.
        const l_uint32* line = data + static_cast<size_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x)
            out.At(x, y) = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
    }
    return out;
}

}  // namespace ql::ocr
