// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ql {

// One question of the preview list, as the import form shows it. All texts
// are GBK; number is the 1-based position in the list as decimal text.
struct PreviewRow {
    std::string number;
    std::string question;
    std::string answer;  // plain text; enciphered only when saved
    std::string spell;   // TextToSpell(question, 0, 255)
};

}  // namespace ql
