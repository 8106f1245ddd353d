// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/KeywordSql.h"

#include "platform/GbkChar.h"
#include "platform/TextTrim.h"

namespace ql {
namespace {

// Format-style filling of "%s" (next argument) and "%%" (a percent sign).
std::string FillTemplate(std::string_view pattern, std::string_view first, std::string_view second)
{
    std::string out;
    out.reserve(pattern.size() + first.size() + second.size());
    const std::string_view args[] = {first, second};
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 's' && next < 2) {
                out += args[next++];
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace

std::string PrepareKeyword(std::string_view keyword)
{
    std::string text(TrimControl(GbkUpperAscii(keyword)));
    // Neither a blank nor a quote can be a GBK trail byte, so plain byte
    // replacement is safe here.
    for (char& c : text) {
        if (c == ' ')
            c = '%';
        else if (c == '\'')
            c = '"';
    }
    return text;
}

std::string_view SearchColumn(SearchMode mode) { return mode == SearchByInitials ? "spell" : "Q"; }

std::string BuildSearchSql(SearchMode mode, std::string_view preparedKeyword)
{
    return FillTemplate(SearchSqlTemplate, SearchColumn(mode), preparedKeyword);
}

}  // namespace ql
