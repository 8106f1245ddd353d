// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the self-upgrade program does with what it was handed, decided from
// plain facts so that every case can be tried without running it: the
// command it was started with, and the moves that put the downloads in place.

#include <set>
#include <string>
#include <vector>

namespace ql::upgrade {

// "<program path> +<restart arguments><method digit>", as the program starts
// the self-upgrade program: two arguments, the second starting with "+", taken
// as they are; other arguments are joined with spaces and split at the first
// " +".
struct HandOverCommand {
    std::string programPath;     // the program to replace and start again
    std::string restartArgs;     // without the method digit
    bool externalSetup = false;  // method digit 1: a downloaded setup program is run
};
HandOverCommand ParseHandOverCommand(const std::vector<std::string>& arguments);

// The application directory of a program path (ending with "/"), and the
// program's file name.
std::string DirectoryOf(const std::string& programPath);
std::string FileNameOf(const std::string& programPath);

struct MoveFacts {
    std::string programPath;
    bool externalSetup = false;
    // The targets the release names, in its order (the queue file).
    std::vector<std::string> queue;
    // The downloads this upgrade received whole and checked that are still
    // on disk: nothing else is installed.
    std::set<std::string> ours;
    // Those of them whose content is a program (an ELF file or a script, not
    // named as a shared library).
    std::set<std::string> programs;
    // The names of the executables already in the application directory: a
    // download of such a name replaces that file, never the program.
    std::set<std::string> executables;
};

struct PlannedMove {
    std::string download;  // target + ".uTMP"
    std::string target;
    bool program = false;  // installed with the run bits

    bool operator==(const PlannedMove&) const = default;
};

struct MovePlan {
    std::vector<PlannedMove> moves;
    // With an external setup: the downloaded program run before the restart.
    std::string setupPath;
};

// Each queued target whose download is ours, in queue order; then every
// other download of the application directory itself under its own name, in
// name order. The first program among those not named like an executable of
// the directory replaces the running one when the release has no file of the
// program's own name; with an external setup it is the setup program instead.
MovePlan PlanMoves(const MoveFacts& facts);

}  // namespace ql::upgrade
