// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notice both programs print after their version line (--version), as
// GNU programs do: who holds the copyright, the licence, no warranty.

#include <string_view>

namespace ql {

inline constexpr std::string_view LicenceNotice =
    "Copyright (C) 2011-2026 the qlQuery developers <dev@qlquery.org>\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace ql
