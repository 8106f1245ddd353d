/*
 * Builds the inside of an SQL string literal, copying the value byte by byte and refusing any NUL
 * byte.
 */
#include "import/SqlText.h"

#include <stdexcept>

namespace ql {

std::string SqlStringBody(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        if (c == '\0')
            throw std::invalid_argument("a text for the database holds a NUL byte");
        out += c;
        // A quote is kept and doubled, so it's becomes it''s.
        if (c == '\'')
            out += '\'';
    }
    return out;
}

}  // namespace ql
