// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace ql::test {

// A directory made read-only in place (bind-mounted onto itself and
// remounted read-only) for as long as the object lives; writable again after
// Release. Needs root: Active() tells whether it took.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(std::string dir) : dir_(std::move(dir))
    {
        if (::geteuid() != 0 || ::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        bound_ = true;
        active_ = ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount() { Release(); }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool Active() const { return active_; }
    void Release()
    {
        if (bound_)
            ::umount2(dir_.c_str(), MNT_DETACH);
        bound_ = active_ = false;
    }

private:
    std::string dir_;
    bool bound_ = false;
    bool active_ = false;
};

}  // namespace ql::test
