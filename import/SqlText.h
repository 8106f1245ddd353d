#pragma once

#include <string>
#include <string_view>

namespace ql {

// The inside of an SQL string literal for value: every single quote doubled,
// so the value placed between two quotes arrives as exactly one string value
// and nothing of it can run as SQL. A NUL byte would end the SQL text early,
// so a value holding one throws std::invalid_argument.
std::string SqlStringBody(std::string_view value);

}  // namespace ql
