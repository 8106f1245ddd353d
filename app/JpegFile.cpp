// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JpegFile.h"

#include "app/JpegCompressor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ql {
namespace {

std::string Reason() { return std::strerror(errno); }

// write may store fewer bytes than asked, so it loops until all are written. EINTR retries the
// call; any other error stops the loop with done short.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileError("Cannot create file \"" + name + "\": " + Reason());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        done += static_cast<size_t>(n);
    }
    // errno is saved before close, which could overwrite it. The saved value is used only when the
    // loop stopped short.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // A failed write or close removes the file, so no truncated JPEG is left under the name.
    if (done < bytes.size() || !closed) {
        // A short write reports the write's error; otherwise the failure is close's, still in
        // errno.
        const std::string reason = done < bytes.size() ? std::strerror(writeErrno) : Reason();
        ::unlink(name.c_str());
        throw FileError("Cannot write file \"" + name + "\": " + reason);
    }
}

}  // namespace

void SaveJpegFile(const RgbImage& bitmap, const std::string& FileName, std::uint8_t Quality)
{
    // Encoded in memory first, so an encoder failure never leaves half a file.
    JpegCompressor compressor;
    WriteFile(FileName, compressor.Compress(bitmap, Quality));
}

}  // namespace ql
