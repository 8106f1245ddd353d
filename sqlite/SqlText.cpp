// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite/SqlText.h"

#include <stdexcept>

namespace ql {

// Doubles each single quote, so it's becomes it''s. The reserve leaves room for a few doubled
// quotes.
std::string SqlStringBody(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        if (c == '\0')
            throw std::invalid_argument("a text for the database holds a NUL byte");
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::string SqlStringLiteral(std::string_view value)
{
    // Quotes go around the escaped body, so only the body's own quotes are doubled.
    std::string literal = SqlStringBody(value);
    literal.insert(literal.begin(), '\'');
    literal += '\'';
    return literal;
}

}  // namespace ql
