// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the question bank is found when no other file is named.

#include "platform/AppPlaces.h"
#include "platform/ApplicationDir.h"

#include <string>

namespace ql {

// The bank the programs use: beside the program in portable use, the user's
// own copy in installed use (made from the shipped bank on first use; see
// platform/AppPlaces.h). appDir ends in "/", by default the directory of the
// running program. The window, start-up and qlq use it.
inline std::string DefaultBankPath(const std::string& appDir = ApplicationDir())
{
    return PrepareUserFiles(FindAppPlaces(appDir));
}

}  // namespace ql
