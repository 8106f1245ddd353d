// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the programs find and keep their files.
//
// Portable use: a question bank lies beside the program (as in the build
// directory). Everything lives there: config.ini, GameData.mdb, help.htm,
// start.htm, the screenshots.
//
// Installed use: no bank beside the program, and the shipped data is found at
// <program dir>/../share/qlquery (any prefix, an unpacked package too). That
// directory is only read. Each user, root included, keeps config.ini in
// $XDG_CONFIG_HOME/qlquery/ and the bank in $XDG_DATA_HOME/qlquery/, copied
// from the shipped bank at first use. Updates are whoever installed it's to do.
//
// Neither is found (no bank beside the program, no shipped data): portable,
// so the program reports the missing bank beside it.

#include <functional>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view BankFileName = "GameData.mdb";
inline constexpr std::string_view ConfigFileName = "config.ini";
// The shipped data's folder below the installation prefix, and the
// per-user folders' name.
inline constexpr std::string_view ShippedDataDir = "share/qlquery";
inline constexpr std::string_view UserDirName = "qlquery";

struct AppPlaces {
    bool installed = false;
    std::string programDir;  // the running program's directory
    std::string dataDir;     // the shipped, read-only data: help.htm, start.htm, the shipped bank
    std::string configDir;   // holds config.ini
    std::string bankDir;     // holds the bank the programs use and import into
    // Every directory above ends with '/'.

    std::string ConfigFile() const { return configDir + std::string(ConfigFileName); }
    std::string BankFile() const { return bankDir + std::string(BankFileName); }
    std::string ShippedBankFile() const { return dataDir + std::string(BankFileName); }
};

// Reads an environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The per-user directory of the XDG variable xdgName ("XDG_CACHE_HOME"...)
// with "qlquery/" appended: its value when that is an absolute path (others
// are ignored, as the XDG rules say), else $HOME/fallback (".cache"), the
// account's home standing in for an unusable HOME.
std::string UserDir(const char* xdgName, const char* fallback, const EnvLookup& env);
std::string UserDir(const char* xdgName, const char* fallback);

// The places for a program in programDir (ending in '/'). Only looks at the
// disk; creates nothing.
AppPlaces FindAppPlaces(const std::string& programDir, const EnvLookup& env);
AppPlaces FindAppPlaces(const std::string& programDir);
// For the running program.
AppPlaces FindAppPlaces();

// Whether the program checks for and installs its own upgrades: only in
// portable use, and only when built with the self-upgrade program. Otherwise
// whoever installed it (the system's package manager) updates it.
bool UpdatesItself(const AppPlaces& places);

// Installed use: makes the user's directories (mode 0700) and, when the user
// has no bank yet, copies the shipped one there (complete or not at all).
// Returns the bank to open: the user's; the shipped one when the user's can
// neither be found nor made (searches still work, writes fail as on any
// read-only bank). Portable use: the bank beside the program, nothing made.
std::string PrepareUserFiles(const AppPlaces& places);

}  // namespace ql
