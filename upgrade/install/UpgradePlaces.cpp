// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/UpgradePlaces.h"

#include "platform/AppPlaces.h"
#include "platform/ApplicationDir.h"
#include "platform/AsciiCase.h"
#include "platform/PrivateDir.h"
#include "upgrade/install/UpgradeFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace ql::upgrade {

namespace fs = std::filesystem;

namespace {

// An empty string becomes "/".
std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// An unset variable and an empty one both give "".
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An unset or empty HOME gives "/".
std::string Home() { return WithSlash(Env("HOME").empty() ? "/" : Env("HOME")); }

// A user directory as xdg-user-dirs records it ("XDG_DESKTOP_DIR="$HOME/Desktop"").
std::string UserDir(const std::string& key, const std::string& fallback)
{
    const std::string configHome = Env("XDG_CONFIG_HOME").empty() ? Home() + ".config" : Env("XDG_CONFIG_HOME");
    std::ifstream in(WithSlash(configHome) + "user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        // Only lines starting with "KEY=" are considered; comments and other keys are skipped.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME/Desktop" becomes Home() plus "Desktop", and a bare "$HOME" becomes Home(). Values
        // that are still relative are ignored, the first absolute one wins, and with none the
        // fallback under home is used.
        if (value.rfind("$HOME", 0) == 0)
            value = Home() + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        if (!value.empty() && value.front() == '/')
            return WithSlash(value);
    }
    return Home() + fallback + "/";
}

}  // namespace

std::string UpgradeTempDir(const std::string& appDir)
{
    const std::string base = TempBaseDir();
    // With no temporary base, the application directory is used instead.
    return base.empty() ? appDir : base;
}

TauUpgradePlaces TauUpgradePlaces::Current()
{
    TauUpgradePlaces p;
    p.appDir = ApplicationDir();
    p.exeName = ExecutablePath();
    p.tempDir = UpgradeTempDir(p.appDir);
    p.installed = FindAppPlaces(p.appDir).installed;
    return p;
}

std::vector<PathVariable> PathVariables(const TauUpgradePlaces& places)
{
    const std::string dataHome =
        Env("XDG_DATA_HOME").empty() ? Home() + ".local/share/" : WithSlash(Env("XDG_DATA_HOME"));
    return {
        {"%current%", places.appDir},
        {"%desktop%", UserDir("XDG_DESKTOP_DIR", "Desktop")},
        {"%mydocuments%", UserDir("XDG_DOCUMENTS_DIR", "Documents")},
        {"%mypictures%", UserDir("XDG_PICTURES_DIR", "Pictures")},
        {"%appdata%", dataHome},
        {"%programfiles%", "/opt/"},
        {"%windows%", "/usr/share/"},
        {"%system%", "/usr/lib/"},
        {"%temp%", places.tempDir},
        {"%help%", "/usr/share/doc/"},
        {"%media%", "/usr/share/sounds/"},
        {"%cursors%", "/usr/share/icons/"},
    };
}

std::string ExpandPathVariables(const std::string& path, bool makeAbsolute, const TauUpgradePlaces& places)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    for (const PathVariable& v : PathVariables(places)) {
        const std::string name = v.name;
        // Matching ignores ASCII case. Each search resumes after the value just inserted:
        // "%temp%x" with "/tmp/" replaces at 0 and searches on from 5, so a value is never
        // expanded again.
        for (size_t at = LowerAscii(out).find(name); at != std::string::npos;
             at = LowerAscii(out).find(name, at + v.value.size()))
            out.replace(at, name.size(), v.value);
    }
    // A variable's value ends with "/" and targets often add their own.
    for (size_t at = out.find("//"); at != std::string::npos; at = out.find("//", at))
        out.erase(at, 1);
    if (makeAbsolute && !out.empty() && out.front() != '/')
        out = places.appDir + out;
    return out;
}

std::optional<std::string> ContainedTarget(const std::string& expanded, const TauUpgradePlaces& places)
{
    const fs::path written(expanded);
    const fs::path target = written.lexically_normal();
    // A path without a ".." part is accepted as normalized. Otherwise the normalized path must lie
    // strictly inside a place: "/opt/x/../y" gives "y" relative to "/opt" and is accepted, while
    // "/opt/../etc/p" gives "../etc/p" and is rejected. The place itself (".") is rejected, and so
    // is an empty result.
    const bool climbs = std::any_of(written.begin(), written.end(), [](const fs::path& part) { return part == ".."; });
    if (!climbs)
        return target.string();
    for (const PathVariable& v : PathVariables(places)) {
        const fs::path place = fs::path(v.value).lexically_normal();
        const fs::path rel = target.lexically_relative(place);
        if (!rel.empty() && *rel.begin() != ".." && rel != ".")
            return target.string();
    }
    return std::nullopt;
}

void ForceDirectories(const std::string& path)
{
    std::error_code ec;
    // Only the parent directories of the path are created; errors are ignored.
    fs::create_directories(fs::path(path).parent_path(), ec);
}

void DeleteTempFiles(const std::string& appDir)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(appDir, ec)) {
        const std::string name = entry.path().filename().string();
        // A file named only the suffix and any directory are kept; an unreadable directory simply
        // yields no entries.
        if (name.size() > kTempSuffixLength && name.ends_with(kTempSuffix) && !entry.is_directory(ec))
            fs::remove(entry.path(), ec);
    }
}

}  // namespace ql::upgrade
