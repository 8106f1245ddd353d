// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/TempDir.h"

#include <string>

namespace ql::test {

// Another user on the same machine, played by "nobody": runs a shell
// command as nobody:nogroup without supplementary groups (setpriv) and
// returns its exit code (-1 when it could not run).
int RunAsNobody(const std::string& shellCommand);

// A shared directory like /tmp (mode 1777, sticky) inside a temporary
// directory that every user may pass through; removed with it.
class SharedStickyDir {
public:
    SharedStickyDir();
    // Ends with "/".
    const std::string& Path() const { return path_; }

private:
    TempDir root_;
    std::string path_;
};

}  // namespace ql::test
