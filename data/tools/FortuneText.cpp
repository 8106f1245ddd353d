// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/tools/FortuneText.h"

#include <fstream>
#include <sstream>

namespace ql::data {

// Drops ESC '[' and everything up to and including the next ASCII letter, so "\x1b[1;32m" vanishes
// entirely. If no letter follows, the rest of the text is dropped.
std::string WithoutColourCodes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An ESC not followed by '[' is kept as an ordinary character.
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && !((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z')))
                ++i;
            // i now sits on the final letter, or at the end; the loop's ++i steps past it.
            continue;
        }
        out += text[i];
    }
    return out;
}

// The first directory that holds the file wins.
std::string ReadFortuneText(std::string_view name)
{
    // Debian keeps the Chinese fortunes beside the others; older layouts had a zh/ folder.
    for (const char* dir : {"/usr/share/games/fortunes/", "/usr/share/games/fortunes/zh/"}) {
        std::ifstream in(dir + std::string(name), std::ios::binary);
        // A missing file is not an error: the next directory is tried, and an empty string results
        // when neither has it.
        if (!in)
            continue;
        std::ostringstream content;
        content << in.rdbuf();
        return WithoutColourCodes(content.str());
    }
    return {};
}

}  // namespace ql::data
