// SPDX-License-Identifier: GPL-3.0-or-later
// qlq new-bank: an empty question bank to import questions into.
#include "cli/ArgParser.h"
#include "cli/Command.h"
#include "questionbank/BankDatabase.h"

namespace ql::cli {
namespace {

int RunNewBank(const std::vector<std::string>& args)
{
    ArgParser p(args, {});
    p.ExpectPositional(1, 1);
    CreateBank(p.Positional()[0]);
    return 0;
}

const CommandRegistration newBankCommand{{
    "new-bank",
    "new-bank [--] FILE",
    "Creates an empty question bank at FILE (an existing file is never overwritten).",
    "",
    RunNewBank,
}};

}  // namespace
}  // namespace ql::cli
