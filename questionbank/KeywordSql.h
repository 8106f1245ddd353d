// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// From the keyword the user typed to the SQL text of one search.

#include "questionbank/SearchMode.h"

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view SearchSqlTemplate =
    "select Q,A from GameQ where %s like '%%%s%%' order by Q limit 0,24";

// Most rows one search lists (the template's limit).
inline constexpr int MaxSearchResults = 24;

// Prepares the keyword (GBK) for the LIKE pattern, in this order:
//  1. ASCII letters a-z to upper case. Only single-byte characters change: a
//     GBK trail byte in 0x61..0x7A belongs to its character and stays as it is;
//  2. characters of code 32 or less removed at both ends;
//  3. every blank to "%", so words match in order with anything between;
//  4. every single quote to a double quote, so it cannot end the SQL literal.
// A "%" or "_" typed by the user stays a wildcard.
std::string PrepareKeyword(std::string_view keyword);

// The column a mode searches: "spell" for SearchByInitials, else "Q".
std::string_view SearchColumn(SearchMode mode);

// The template filled with the column and the prepared keyword.
std::string BuildSearchSql(SearchMode mode, std::string_view preparedKeyword);

}  // namespace ql
