// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql {

// Directory of the running executable, always ending in '/', so that data
// file names (GameData.mdb, config.ini, help.htm) can be appended directly.
std::string ApplicationDir();

// Full path of the running executable.
std::string ExecutablePath();

}  // namespace ql
