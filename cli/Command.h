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

// One subcommand of qlq. Arguments arrive as the terminal's UTF-8; each
// command converts to GBK where data enters the core. The return value is the
// exit code; a thrown exception is reported on stderr with exit code 2.
struct Command {
    std::string name;
    std::string usage;    // e.g. "encrypt [--key K] TEXT"
    std::string summary;  // one line for --help
    std::function<int(const std::vector<std::string>& args)> run;
};

// Each command's source file registers itself with a static CommandRegistration.
std::vector<Command>& Registry();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { Registry().push_back(std::move(c)); }
};

}  // namespace ql::cli
