#pragma once

// Where the question bank is found when no other file is named.

#include "platform/ApplicationDir.h"

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view BankFileName = "GameData.mdb";

// The bank in the application directory appDir (ending in "/"), by default
// the directory of the running program. The window, start-up and qlq use it.
inline std::string DefaultBankPath(const std::string& appDir = ApplicationDir())
{
    return appDir + std::string(BankFileName);
}

}  // namespace ql
