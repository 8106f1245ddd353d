// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/UpgradeOutcome.h"

#include <string>

namespace ql::upgrade::gui {

// A message box with the flags the upgrade has always used (TauBoxFlag): the
// buttons, the icon, and above every other window when system-modal. The
// text is shown as plain text, whatever it holds. Returns the answer
// (TauBoxAnswer); a box closed without a button gives the most cautious
// answer it offers.
int ShowMessageFlags(const std::string& text, const std::string& caption, int flags);

// The program's title as the upgrade texts name it.
std::string ApplicationTitle();

}  // namespace ql::upgrade::gui
