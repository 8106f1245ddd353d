// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql::upgrade {

// Where an upgrade reads and writes. Every directory ends with "/".
struct TauUpgradePlaces {
    std::string appDir;   // directory of the running executable
    std::string exeName;  // full path of the running executable
    std::string tempDir;  // where each hand-over gets a private directory of its own
    // Installed use: the application directory is only read, and whoever
    // installed the program updates it; no upgrade is recovered or swept there.
    bool installed = false;

    // The running program's places.
    static TauUpgradePlaces Current();
};

// The temporary directory of the upgrade: $XDG_RUNTIME_DIR, else $TMPDIR,
// else /tmp; the application directory when none of them exists. Nothing
// goes there under a fixed name: a hand-over makes a private directory in it.
std::string UpgradeTempDir(const std::string& appDir);

// The path variables of release file targets and the directories they stand
// for here (each ending with "/"):
//   %current%       the application directory
//   %desktop%       XDG desktop directory        (~/Desktop)
//   %mydocuments%   XDG documents directory      (~/Documents)
//   %mypictures%    XDG pictures directory       (~/Pictures)
//   %appdata%       $XDG_DATA_HOME               (~/.local/share)
//   %programfiles%  /opt/
//   %windows%       /usr/share/   (shared, architecture-independent files)
//   %system%        /usr/lib/     (shared libraries)
//   %temp%          the upgrade's temporary directory
//   %help%          /usr/share/doc/
//   %media%         /usr/share/sounds/
//   %cursors%       /usr/share/icons/
// The user directories come from ~/.config/user-dirs.dirs as xdg-user-dirs
// writes it, with the usual defaults under $HOME.
struct PathVariable {
    const char* name;
    std::string value;
};
std::vector<PathVariable> PathVariables(const TauUpgradePlaces& places);

// Replaces every variable (ignoring case) by its directory and turns "\" into
// "/". With makeAbsolute a relative result is put under the application
// directory.
std::string ExpandPathVariables(const std::string& path, bool makeAbsolute, const TauUpgradePlaces& places);

// The target with "." and ".." resolved, or nothing when it climbs through
// ".." out of every place the variables name: a release may put files only
// where its variables point, not above them.
std::optional<std::string> ContainedTarget(const std::string& expanded, const TauUpgradePlaces& places);

// Creates every directory of the path's directory part; failures are ignored
// (the download then cannot be written and says so).
void ForceDirectories(const std::string& path);

// Deletes every file of the directory whose name ends in ".uTMP".
void DeleteTempFiles(const std::string& appDir);

}  // namespace ql::upgrade
