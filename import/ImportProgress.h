// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace ql {

// How a long import step tells its caller how far it has got. The caller opens
// and closes its own progress display around the step (so an error can be
// shown while the display is still up); the step only moves and retitles it.
// Both members may be empty.
struct ImportProgress {
    // Percent of the step's work done: 0..100, never falling, 100 at the end
    // of a step that succeeds.
    std::function<void(int percent)> setPosition;
    // A new title (UTF-8) for the progress display.
    std::function<void(const std::string& title)> setTitle;
};

}  // namespace ql
