// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppPlaces.h"

#include "platform/ApplicationDir.h"
#include "platform/BuildInfo.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ql {
namespace {

// Owner-only read, write and search; mkdir still applies the umask, so directories made here get
// at most this mode.
constexpr mode_t kUserOnlyDir = 0700;

bool IsFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Adds '/' only when it is missing, so joins never double it; an empty string becomes "/".
std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// HOME counts only when it is absolute. Otherwise the password entry of the real uid is read into
// a 16 KiB buffer, and "/" is returned when that lookup fails or has no directory.
std::string HomeDir(const EnvLookup& env)
{
    if (const char* home = env("HOME"); home && *home == '/')
        return home;
    // No usable HOME (a service, su without -l): the account's home.
    std::vector<char> buf(1 << 14);
    struct passwd pw { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// Like mkdir -p; the directories made here are the user's alone.
bool MakeDirs(const std::string& dir)
{
    // Each prefix ending before a slash is made in turn: "/a/b" gives "", "/a", "/a/b", and the
    // empty one is skipped. EEXIST is accepted, so existing parts are kept with their own mode.
    std::string path;
    size_t start = 0;
    while (start < dir.size()) {
        const size_t slash = dir.find('/', start);
        const size_t end = slash == std::string::npos ? dir.size() : slash;
        path = dir.substr(0, end);
        start = end + 1;
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), kUserOnlyDir) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also covers a plain file of that name, so the final stat confirms the whole path is a
    // directory.
    struct stat st { };
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies source to target through a temporary file in target's directory, so
// a crash or a full disk never leaves half a bank behind. A target that
// appeared meanwhile (another program made it first) is kept.
bool CopyWhole(const std::string& source, const std::string& target)
{
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return false;
    std::string temp = target + ".XXXXXX";
    // The temporary file sits beside the target, so link() below stays within one filesystem.
    UniqueFd out(::mkstemp(temp.data()));
    if (out.Get() < 0)
        return false;
    // The data counts as written only when the copy, the fsync and the close all succeed.
    const bool written = CopyAll(in.Get(), out.Get()) && ::fsync(out.Get()) == 0 && out.Close();
    // link() never replaces an existing file, unlike rename().
    const bool placed = written && (::link(temp.c_str(), target.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    // The temporary name is removed in every case, and an existing target is left untouched.
    return placed && IsFile(target);
}

const char* ProcessEnv(const char* name) { return std::getenv(name); }

}  // namespace

std::string UserDir(const char* xdgName, const char* fallback, const EnvLookup& env)
{
    const char* value = env(xdgName);
    // With XDG_CONFIG_HOME unset and HOME=/home/u, base is "/home/u/.config" and the result is
    // "/home/u/.config/qlquery/".
    const std::string base = value && *value == '/' ? std::string(value) : WithSlash(HomeDir(env)) + fallback;
    return WithSlash(base) + std::string(UserDirName) + "/";
}

std::string UserDir(const char* xdgName, const char* fallback) { return UserDir(xdgName, fallback, ProcessEnv); }

AppPlaces FindAppPlaces(const std::string& programDir, const EnvLookup& env)
{
    AppPlaces places;
    places.programDir = WithSlash(programDir);
    // For "/usr/bin/" this gives "/usr/share/qlquery/".
    const std::string shipped =
        WithSlash(std::filesystem::path(places.programDir + "../" + std::string(ShippedDataDir)).lexically_normal());
    // Installed use needs both conditions: no bank beside the program and a shipped bank present.
    // In every other case, all directories are the program's own.
    places.installed =
        !IsFile(places.programDir + std::string(BankFileName)) && IsFile(shipped + std::string(BankFileName));
    if (!places.installed) {
        places.dataDir = places.configDir = places.bankDir = places.programDir;
        return places;
    }
    places.dataDir = shipped;
    places.configDir = UserDir("XDG_CONFIG_HOME", ".config", env);
    places.bankDir = UserDir("XDG_DATA_HOME", ".local/share", env);
    return places;
}

AppPlaces FindAppPlaces(const std::string& programDir) { return FindAppPlaces(programDir, ProcessEnv); }

AppPlaces FindAppPlaces() { return FindAppPlaces(ApplicationDir()); }

bool UpdatesItself(const AppPlaces& places) { return SelfUpgradeBuilt && !places.installed; }

std::string PrepareUserFiles(const AppPlaces& places)
{
    if (!places.installed)
        return places.BankFile();
    // The result is not checked; a config directory that cannot be made is left to fail when the
    // config is written.
    MakeDirs(places.configDir);
    const std::string bank = places.BankFile();
    // An existing user bank is used as it is and never overwritten by the shipped copy.
    if (IsFile(bank) || (MakeDirs(places.bankDir) && CopyWhole(places.ShippedBankFile(), bank)))
        return bank;
    return places.ShippedBankFile();
}

}  // namespace ql
