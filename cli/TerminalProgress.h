// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportProgress.h"

#include <string>

namespace ql::cli {

// A one-line progress bar on stderr for a long step, drawn only when stderr
// is a terminal; the line is ended when the object goes.
class TerminalProgress {
public:
    explicit TerminalProgress(std::string title);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Callbacks for the step, valid while the object lives.
    ImportProgress Callbacks();

private:
    void Draw() const;

    std::string title_;
    int percent_ = 0;
    bool shown_;
};

}  // namespace ql::cli
