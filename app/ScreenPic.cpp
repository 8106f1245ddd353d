#include "app/ScreenPic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace ql {

std::string ScreenPicDir(const std::string& appDir)
{
    return appDir + "ScreenPic";
}

std::string EnsureScreenPicDir(const std::string& appDir)
{
    const std::string dir = ScreenPicDir(appDir);
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dir;
    if (::mkdir(dir.c_str(), 0777) != 0) {
        const int err = errno;
        // Another process may have made it in the meantime.
        if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return dir;
        throw FileError("Cannot create directory \"" + dir + "\": " + std::strerror(err));
    }
    return dir;
}

std::string ScreenPicFileName(const std::string& appDir, const std::tm& t)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return ScreenPicDir(appDir) + "/xl" + stamp + ".jpg";
}

std::string ScreenPicFileName(const std::string& appDir, std::chrono::system_clock::time_point when)
{
    // Date and time come from one reading of the clock, so a capture at
    // midnight cannot mix two days.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    return ScreenPicFileName(appDir, local);
}

}  // namespace ql
