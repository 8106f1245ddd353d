#pragma once

// Where screenshots go: <application dir>ScreenPic/xl<yyyymmdd><hhmmss>.jpg

#include "app/FileError.h"

#include <chrono>
#include <ctime>
#include <string>

namespace ql {

// appDir ends with '/', as ApplicationDir() gives it.
std::string ScreenPicDir(const std::string& appDir);

// Creates the directory (one level) unless it exists, and returns it.
// Throws FileError when it cannot be created.
std::string EnsureScreenPicDir(const std::string& appDir);

// The file name for a capture at the given local time.
std::string ScreenPicFileName(const std::string& appDir, const std::tm& localTime);
std::string ScreenPicFileName(const std::string& appDir,
                              std::chrono::system_clock::time_point when);

}  // namespace ql
