// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql::upgrade {

// Lower-case hexadecimal SHA-256 of a file's bytes; empty when unreadable.
std::string FileSha256(const std::string& path);

}  // namespace ql::upgrade
