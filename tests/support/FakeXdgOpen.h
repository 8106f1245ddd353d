// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's opener as a test wants it: PATH holds only a directory with
// an xdg-open that writes down each address it is given and ends with the
// exit status asked for (3 is xdg-open's "no method available", as on a
// desktop without a browser), or no xdg-open at all. PATH is put back when
// the object goes.

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ql::test {

class FakeXdgOpen {
public:
    // exitStatus: what xdg-open ends with; none: there is no xdg-open.
    explicit FakeXdgOpen(std::optional<int> exitStatus)
    {
        if (exitStatus) {
            const std::string script =
                dir_.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_.File("calls") + "'\nexit " +
                                           std::to_string(*exitStatus) + "\n");
            ::chmod(script.c_str(), 0755);
        }
        env_.Set("PATH", dir_.Path());
    }

    // The addresses xdg-open was given, in order.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::istringstream in(ReadFile(dir_.File("calls")));
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }

private:
    TempDir dir_;
    ScopedEnv env_;
};

}  // namespace ql::test
