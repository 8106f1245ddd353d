// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/MatchChars.h"

namespace ql::ocr {

std::vector<MatchChar> MatchCharsOf(std::string_view gbk)
{
    std::vector<MatchChar> out;
    out.reserve(gbk.size() / 2);
    ForEachMatchChar(gbk, [&](MatchChar c) { out.push_back(c); });
    return out;
}

}  // namespace ql::ocr
