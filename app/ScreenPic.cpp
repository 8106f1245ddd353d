// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenPic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace ql {
namespace {

constexpr std::string_view PortableDirName = "ScreenPic";
constexpr std::string_view InstalledDirName = "qlQuery";

bool IsDir(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ScreenPicDir(const AppPlaces& places, const std::string& picturesDir)
{
    if (!places.installed)
        return places.programDir + std::string(PortableDirName);
    std::string dir = picturesDir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + std::string(InstalledDirName);
}

std::string EnsureScreenPicDir(const std::string& dir)
{
    if (IsDir(dir))
        return dir;
    // Parents first: a fresh home may have no pictures directory yet.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        const std::string parent = dir.substr(0, slash);
        if (!IsDir(parent))
            ::mkdir(parent.c_str(), 0777);
    }
    if (::mkdir(dir.c_str(), 0777) != 0) {
        const int err = errno;
        // Another process may have made it in the meantime.
        if (err == EEXIST && IsDir(dir))
            return dir;
        throw FileError("Cannot create directory \"" + dir + "\": " + std::strerror(err));
    }
    return dir;
}

std::string ScreenPicFileName(const std::string& dir, const std::tm& t)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return dir + "/xl" + stamp + ".jpg";
}

std::string ScreenPicFileName(const std::string& dir, std::chrono::system_clock::time_point when)
{
    // Date and time come from one reading of the clock, so a capture at
    // midnight cannot mix two days.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return ScreenPicFileName(dir, local);
}

}  // namespace ql
