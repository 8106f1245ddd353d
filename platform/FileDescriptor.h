// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file descriptor owned by one object and closed with it, a write that
// goes on until every byte is written, and a copy from one descriptor to
// another: the one home of each.

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ql {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) { }
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) { }
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes now and tells whether the close went well (a write the system
    // had delayed can fail only here).
    bool Close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// Writes all bytes, going on after short writes and interruptions; false
// (errno tells why) when the system refuses.
inline bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// Copies everything left to read from one descriptor to the other; false
// (errno tells why) when a read or a write fails.
inline bool CopyAll(int from, int to)
{
    constexpr size_t kCopyChunk = 64 * 1024;
    std::vector<char> buf(kCopyChunk);
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!WriteAll(to, std::string_view(buf.data(), static_cast<size_t>(n))))
            return false;
    }
}

}  // namespace ql
