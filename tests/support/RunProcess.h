// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace ql::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program of the build (a name in the bin folder, e.g. "qlq") or an
// absolute path, with the arguments given, and collects its output.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdinText = {});

// Runs a program as RunProcess does, with stdout and stderr on one
// pseudo-terminal, as in a user's shell, and returns everything written there.
std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args);

// The strings as the null-terminated array exec and posix_spawn take; it
// points into the strings, which must outlive it.
std::vector<char*> ExecArgv(const std::vector<std::string>& strings);

// Path of a program in the build's bin folder.
std::string BinPath(const std::string& name);

}  // namespace ql::test
