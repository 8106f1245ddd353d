// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Values placed into SQL texts. The tool builds its statements as texts (the
// engine runs every statement of a text it is given), so a value must arrive
// as exactly one string value: a quote in it can neither end the value nor
// let the rest run as SQL.

#include <string>
#include <string_view>

namespace ql {

// The inside of an SQL string literal for value: every single quote doubled.
// A NUL byte would end the SQL text early, so a value holding one throws
// std::invalid_argument.
std::string SqlStringBody(std::string_view value);

// The whole literal: SqlStringBody between single quotes.
std::string SqlStringLiteral(std::string_view value);

}  // namespace ql
