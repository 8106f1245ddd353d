// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonLine.h"

#include "platform/Hex.h"

#include <cmath>
#include <cstdio>

namespace ql::cli {

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    // Enough for the usual case of nothing to escape, plus the two quotes.
    out.reserve(utf8.size() + 2);
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: UTF-8 lead and continuation bytes would be
            // negative and be escaped as controls. Unsigned, they are 0x80 or above and pass
            // unchanged, so multibyte characters stay whole.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += "\\u00";
                AppendHexByte(out, static_cast<std::uint8_t>(c), HexCase::Lower);
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string HitJsonLine(std::string_view question, std::string_view answer, std::string_view spell,
                        std::optional<double> score)
{
    std::string line = "{\"question\":" + JsonString(question) + ",\"answer\":" + JsonString(answer) +
                       ",\"spell\":" + JsonString(spell);
    if (score) {
        // JSON has no NaN or infinity; a score is always finite here.
        char number[32];
        // %.6g keeps at most six significant digits, so 0.8333333 is written 0.833333 and 1.0 as
        // 1.
        std::snprintf(number, sizeof number, "%.6g", std::isfinite(*score) ? *score : 0.0);
        line += ",\"score\":";
        line += number;
    }
    line += '}';
    return line;
}

std::string OcrHitJsonLine(std::string_view question, std::string_view answer, std::string_view spell, double score,
                           std::string_view option)
{
    std::string line = HitJsonLine(question, answer, spell, score);
    // HitJsonLine always ends in '}'; dropping it lets "option" follow "score" inside the same
    // object.
    line.pop_back();  // the closing brace
    line += ",\"option\":";
    // An empty label becomes JSON null rather than an empty string.
    line += option.empty() ? std::string("null") : JsonString(option);
    line += '}';
    return line;
}

}  // namespace ql::cli
