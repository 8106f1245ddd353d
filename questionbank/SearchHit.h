// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql {

// One listed row of a search. Texts are GBK, as the bank holds them.
struct SearchHit {
    int recNo = 0;         // the row's RecNo, 1 for the first
    std::string question;  // Q as text
    std::string answer;    // A deciphered with AnswerKey
    std::string item;      // the question list's item: recNo, ")" and question, e.g. "1)..."
};

}  // namespace ql
