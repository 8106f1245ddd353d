// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationDir.h"

#include <climits>
#include <unistd.h>

namespace ql {

std::string ExecutablePath()
{
    std::string buf(PATH_MAX, '\0');
    // readlink adds no terminating zero, so the string is cut to the n bytes it returned.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0)
        return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string ApplicationDir()
{
    const std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    // When no slash is found, including the empty path returned on failure, the working directory
    // stands in.
    if (slash == std::string::npos)
        return "./";
    return exe.substr(0, slash + 1);
}

}  // namespace ql
