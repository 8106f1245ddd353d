// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/OtherUser.h"

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <sys/stat.h>

namespace ql::test {

int RunAsNobody(const std::string& shellCommand)
{
    // setpriv switches to nobody:nogroup and clears supplementary groups before running the
    // command with sh -c.
    return RunTool("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c", shellCommand},
                   {})
        .exitCode;
}

// The temporary root is opened to 0755 so that nobody can pass through it. The shared subdirectory
// gets 01777: writable by all, sticky.
SharedStickyDir::SharedStickyDir() : path_(root_.Path() + "/shared/")
{
    ::chmod(root_.Path().c_str(), 0755);
    std::filesystem::create_directory(path_);
    ::chmod(path_.c_str(), 01777);
}

}  // namespace ql::test
