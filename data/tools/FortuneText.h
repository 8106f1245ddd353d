// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace ql::data {

// Text of one of fortunes-zh's files ("tang300", "song100", ...), UTF-8 with
// the terminal colour codes removed; empty when the package is not installed.
std::string ReadFortuneText(std::string_view name);

// The text without terminal colour codes (ESC "[" parameters and a final letter).
std::string WithoutColourCodes(std::string_view text);

}  // namespace ql::data
