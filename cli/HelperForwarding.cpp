// SPDX-License-Identifier: GPL-3.0-or-later
// qlq's side of the commands that run in qlq-helper (cli/HelperCommands.h):
// qlq answers --help and option errors itself, then replaces itself with
// qlq-helper, which inherits the arguments, streams and exit status.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "cli/HelperCommands.h"
#include "platform/ApplicationDir.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace ql::cli {
namespace {

// qlq-helper lies beside qlq in the build directory; installed, it lies in
// the private program directory, QL_HELPER_DIR relative to qlq's.
[[noreturn]] void RunHelper(const std::string& command, const std::vector<std::string>& args)
{
    const std::string name(HelperProgramName);
    const std::string places[] = {ApplicationDir() + name, ApplicationDir() + QL_HELPER_DIR "/" + name};
    std::vector<std::string> words{name, command};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::cout.flush();
    std::cerr.flush();
    int error = ENOENT;
    for (const std::string& path : places) {
        ::execv(path.c_str(), argv.data());
        error = errno;
        if (error != ENOENT)
            throw std::runtime_error("qlq: " + clitext::CannotRunHelper(path, std::strerror(error)));
    }
    throw std::runtime_error("qlq: " + clitext::CannotRunHelper(places[1], std::strerror(error)));
}

CommandRun Forward(const std::string& command, const HelperCommandOptions& options)
{
    return [command, &options](const std::vector<std::string>& args) -> int {
        // Throws HelpRequested or UsageError for the options exactly as the
        // command itself would, without starting qlq-helper.
        ArgParser(args, options.valueOptions, options.flagOptions);
        RunHelper(command, args);
    };
}

const CommandRegistration ocrCommand{OcrCommand(Forward("ocr", OcrOptions))};
const CommandRegistration releaseKeyCommand{ReleaseKeyCommand(Forward("release-key", ReleaseKeyOptions))};
const CommandRegistration releaseSignCommand{ReleaseSignCommand(Forward("release-sign", ReleaseSignOptions))};

}  // namespace
}  // namespace ql::cli
