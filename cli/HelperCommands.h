// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands that need Tesseract (ocr) or libcrypto (release-key,
// release-sign). They run in qlq-helper, a second program that qlq runs in
// its own place, so that every other command starts without loading those
// libraries. Both programs know the commands' texts and options: qlq to list
// them and answer --help and option errors by itself, qlq-helper to run them.

#include "cli/Command.h"

#include <set>
#include <string>
#include <string_view>

namespace ql::cli {

inline constexpr std::string_view HelperProgramName = "qlq-helper";

struct HelperCommandOptions {
    std::set<std::string> valueOptions;
    std::set<std::string> flagOptions;
};

using CommandRun = decltype(Command::run);

extern const HelperCommandOptions OcrOptions;
extern const HelperCommandOptions ReleaseKeyOptions;
extern const HelperCommandOptions ReleaseSignOptions;

// In qlq-helper: the directory of the qlq it runs for (ending in '/'), whose
// places (the bank beside it, or the installed data) are the ones to use.
// qlq-helper lies beside qlq in the build directory, in the private program
// directory when installed.
std::string QlqProgramDir();

Command OcrCommand(CommandRun run);
Command ReleaseKeyCommand(CommandRun run);
Command ReleaseSignCommand(CommandRun run);

}  // namespace ql::cli
