// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where screenshots go: <screenshot dir>/xl<yyyymmdd><hhmmss>.jpg, the
// screenshot dir being ScreenPic beside the program in portable use and
// qlQuery in the user's pictures directory in installed use.

#include "app/FileError.h"
#include "platform/AppPlaces.h"

#include <chrono>
#include <ctime>
#include <string>

namespace ql {

// The screenshot directory (no trailing '/'). picturesDir is the user's
// pictures directory, used in installed use only.
std::string ScreenPicDir(const AppPlaces& places, const std::string& picturesDir);

// Creates the directory (and its parents) unless it exists, and returns it.
// Throws FileError when it cannot be created.
std::string EnsureScreenPicDir(const std::string& dir);

// The file name in dir for a capture at the given local time.
std::string ScreenPicFileName(const std::string& dir, const std::tm& localTime);
std::string ScreenPicFileName(const std::string& dir, std::chrono::system_clock::time_point when);

}  // namespace ql
