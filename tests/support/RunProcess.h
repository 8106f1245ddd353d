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

// Path of a program in the build's bin folder.
std::string BinPath(const std::string& name);

}  // namespace ql::test
