// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace ql::cli {

// True when standard output is a terminal.
bool StdoutIsTerminal();

// UTF-8 text as a terminal should show it: control characters, which a
// stored question could use to move the cursor, clear the screen or retitle
// the window, are written visibly instead, in cat -v's notation (ESC as ^[,
// DEL as ^?, the C1 control U+009B as M-^[). Everything else is unchanged.
std::string VisibleControls(std::string_view utf8);

// VisibleControls when standard output is a terminal; else the text as it is,
// for pipes and files.
std::string ForStdout(std::string_view utf8);

}  // namespace ql::cli
