// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalProgress.h"

#include <cstdio>
#include <unistd.h>

namespace ql::cli {

// Whether stderr is a terminal is decided once, here. When it is redirected nothing is ever drawn,
// so a log file gets no carriage returns or escape codes. Drawing at once shows the bar at 0%.
TerminalProgress::TerminalProgress(std::string title) : title_(std::move(title)), shown_(::isatty(STDERR_FILENO) == 1)
{
    Draw();
}

TerminalProgress::~TerminalProgress()
{
    // Ends the bar's line, so the next message on stderr starts on a fresh line.
    if (shown_)
        std::fputs("\n", stderr);
}

ImportProgress TerminalProgress::Callbacks()
{
    // Both callbacks capture this, so calling them after the object is gone would touch freed
    // memory.
    return {[this](int percent) {
                percent_ = percent;
                Draw();
            },
            [this](const std::string& title) {
                title_ = title;
                Draw();
            }};
}

void TerminalProgress::Draw() const
{
    if (!shown_)
        return;
    constexpr int width = 30;
    // percent_ is expected in 0..100. For example, 45% gives 45*30/100 = 13 '#' and 17 '.'.
    const int filled = percent_ * width / 100;
    // "\r" returns to the start of the line and "\033[K" clears the rest of it, so a shorter title
    // leaves no remnant of a longer one.
    std::fprintf(stderr, "\r\033[K%s [%s%s] %3d%%", title_.c_str(), std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), percent_);
    std::fflush(stderr);
}

}  // namespace ql::cli
