// SPDX-License-Identifier: GPL-3.0-or-later
// qlq: the command-line face of the question bank core.
#include "app/MainWindowTexts.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "platform/LicenceNotice.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace ql::cli {

// A function-local static is built on first use. That lets the CommandRegistration objects in
// other source files push into it during static initialisation, whatever order those files
// initialise in.
std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

namespace {

constexpr int ExitUsage = 2;

void PrintHelp(std::ostream& out)
{
    // Sorting a copy keeps the listing alphabetical without reordering the registry itself.
    auto commands = Registry();
    std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    out << "usage: qlq COMMAND [OPTIONS] [--] [ARGS]\n"
           "       qlq --help | --version\n\n"
           "Searches and maintains a qlQuery question bank from the terminal.\n"
           "Arguments and output are UTF-8; the bank's data is GBK. A keyword or text\n"
           "argument that is not UTF-8, or holds a character GBK lacks, is a usage error;\n"
           "file names are taken as the bytes they are.\n\n"
           "commands:\n";
    for (const Command& c : commands)
        out << "  qlq " << c.usage << "\n      " << c.summary << "\n";
    out << "\n"
           "options of every command:\n"
           "  -h, --help     show the command's help and exit\n"
           "  --             end of the options: the words after it are arguments even if\n"
           "                 they begin with \"-\" (qlq search -- -1)\n"
           "  -V, --version  (alone) print the version and exit\n\n"
           "Standard output carries only results (search hits, spell codes, SQL rows), so\n"
           "they can be piped; messages, the search's count and time, and progress bars go\n"
           "to standard error, in Chinese like the desktop program's.\n\n"
           "Exit status: 0 on success, 1 when a search or ocr finds nothing, 2 on a usage error or failure.\n";
}

void PrintCommandHelp(const Command& c, std::ostream& out)
{
    out << "usage: qlq " << c.usage << "\n\n" << c.summary << "\n";
    if (!c.details.empty())
        out << "\n" << c.details << "\n";
    out << "\n  -h, --help  show this help\n  --          end of the options\n";
}

}  // namespace
}  // namespace ql::cli

int main(int argc, char** argv)
{
    using namespace ql::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments counts as a usage error, so the help goes to stderr with exit 2 and standard
    // output stays empty.
    if (args.empty()) {
        PrintHelp(std::cerr);
        return ExitUsage;
    }
    const auto& commands = Registry();
    const auto named = [&](const std::string& name) {
        return std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == name; });
    };
    // Asked-for help goes to standard output with exit 0. "help" followed by an unknown command
    // falls back to the general help instead of reporting an error.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // "qlq help COMMAND" is "qlq COMMAND --help".
        if (args[0] == "help" && args.size() > 1 && named(args[1]) != commands.end())
            PrintCommandHelp(*named(args[1]), std::cout);
        else
            PrintHelp(std::cout);
        return 0;
    }
    // The version is honoured only as the first word; after a command name it reaches the
    // command's own parsing.
    if (args[0] == "--version" || args[0] == "-V") {
        std::cout << "qlq " << ql::ProgramVersion << "\n" << ql::LicenceNotice;
        return 0;
    }
    const auto it = named(args[0]);
    if (it == commands.end()) {
        // A word beginning with '-' and longer than one character is reported as an unknown
        // option; a bare "-" counts as an unknown command.
        std::cerr << "qlq: "
                  << (args[0].size() > 1 && args[0][0] == '-' ? clitext::UnknownOption(args[0])
                                                              : clitext::UnknownCommand(args[0]))
                  << "\n";
        return ExitUsage;
    }
    try {
        // The command sees only the words after its name, and its return value becomes the exit
        // code.
        return it->run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const HelpRequested&) {
        PrintCommandHelp(*it, std::cout);
        return 0;
    } catch (const UsageError& e) {
        // After the message, the command's usage line is printed; control then falls through to
        // exit 2.
        std::cerr << "qlq " << it->name << ": " << e.what() << "\n" << clitext::UsagePrefix << it->usage << "\n";
    } catch (const std::exception& e) {
        // Other exceptions are printed as they are, so their messages carry their own prefix
        // (RunHelper's begin with "qlq: ").
        std::cerr << e.what() << "\n";
    }
    return ExitUsage;
}
