// qlq: the command-line face of the question bank core.
#include "cli/Command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

namespace ql::cli {

std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

namespace {

void PrintHelp(std::ostream& out)
{
    auto commands = Registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    out << "usage: qlq COMMAND [ARGS]\n\n"
           "Searches and maintains a qlQuery question bank from the terminal.\n"
           "Arguments and output are UTF-8; the bank's data is GBK.\n\n"
           "commands:\n";
    for (const Command& c : commands)
        out << "  qlq " << c.usage << "\n      " << c.summary << "\n";
    out << "\nExit status: 0 on success, 1 when a search finds nothing, 2 on a usage error or failure.\n";
}

}  // namespace
}  // namespace ql::cli

int main(int argc, char** argv)
{
    using namespace ql::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const auto& commands = Registry();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const Command& c) { return c.name == args[0]; });
    if (it == commands.end()) {
        std::cerr << "qlq: unknown command '" << args[0] << "' (see qlq --help)\n";
        return 2;
    }
    try {
        return it->run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        std::cerr << "qlq " << it->name << ": " << e.what() << "\nusage: qlq " << it->usage << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 2;
}
