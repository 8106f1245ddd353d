// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql::cli {

// A usage error: qlq prints the message and the command's usage, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --help or -h among a command's options: qlq prints that command's help
// on standard output and exits 0.
struct HelpRequested { };

// One subcommand of qlq. Arguments arrive as the terminal's UTF-8; each
// command converts text to GBK where data enters the core (GbkArgument),
// while file names stay the bytes the system gave. The return value is the
// exit code; a thrown exception is reported on stderr with exit code 2.
// Standard output carries only what the command produces; every message,
// status line and progress bar goes to standard error.
struct Command {
    std::string name;
    std::string usage;    // e.g. "encrypt [--key K] TEXT"
    std::string summary;  // one paragraph for qlq --help
    std::string details;  // the options and output, for qlq COMMAND --help; may be empty
    std::function<int(const std::vector<std::string>& args)> run;
};

// Each command's source file registers itself with a static CommandRegistration.
std::vector<Command>& Registry();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { Registry().push_back(std::move(c)); }
};

}  // namespace ql::cli
