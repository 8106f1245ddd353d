// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one key of a settings file as whoever runs it, for the tests that
// play another user: ql_ini_write_helper FILE. Prints "written", or
// "refused: <why>" for a link not followed, or "failed: <errno text>".
#include "platform/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ql::IniFile ini(argv[1]);
    if (ini.WriteString("Win", "Top", "7")) {
        std::printf("written\n");
        return 0;
    }
    if (!ini.LinkRefusal().empty())
        std::printf("refused: %s\n", ini.LinkRefusal().c_str());
    else
        std::printf("failed: %s\n", std::strerror(errno));
    return 1;
}
