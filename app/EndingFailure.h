// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace ql {

// A failure met while the program ends by a termination signal (a session
// ending), when no box may wait for anyone: written on stderr and kept in the
// state directory, for the next start to show once.
void KeepEndingFailure(const std::string& text);
// The kept failure, if any; it stays until RemoveEndingFailure, so that a
// start ended while it is shown shows it again.
std::optional<std::string> ReadEndingFailure();
void RemoveEndingFailure();

}  // namespace ql
