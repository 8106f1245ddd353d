// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalText.h"

#include <unistd.h>

namespace ql::cli {

bool StdoutIsTerminal()
{
    // A function-local static, so isatty is asked once per process.
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

std::string VisibleControls(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // C0 controls and DEL are shown as '^' plus the byte XOR 0x40: 0x1B becomes ^[, 0x01
        // becomes ^A and 0x7F becomes ^?.
        if (c < 0x20 || c == 0x7F) {
            out += '^';
            out += static_cast<char>(c ^ 0x40);
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            // U+0080..U+009F, the C1 controls.
            out += "M-^";
            // In UTF-8 the C1 controls are C2 80..C2 9F. The second byte minus 0x80 gives
            // 0x00..0x1F, which is then shown as for C0, so C2 9B becomes M-^[. The ++i consumes
            // that second byte.
            out += static_cast<char>((static_cast<unsigned char>(utf8[++i]) - 0x80) ^ 0x40);
        } else {
            // Every other byte, including the parts of multibyte characters, is copied as it is.
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Pipes and files get the exact bytes, so a consumer sees the stored text unchanged.
std::string ForStdout(std::string_view utf8) { return StdoutIsTerminal() ? VisibleControls(utf8) : std::string(utf8); }

}  // namespace ql::cli
