// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ql::data {

// One quiz question made from a poem, UTF-8.
struct PoemQuestion {
    std::string question;
    std::string answer;
};

// Quiz questions from fortune files of classical poems (records separated by
// "%" lines, a title line with 《...》, an "作者" line, then the verses; the
// title and author lines may carry terminal colour codes):
//  - "<verse>的下一句" -> the verse after it in the same poem or section;
//  - "《<title>》的作者是" -> the poet.
// A question that several poems would answer differently is left out, and so
// is any verse holding a character GBK cannot store.
class PoemQuestions {
public:
    // Reads one fortune file's text.
    void AddFortunes(std::string_view text);

    // The questions, in the order first met, without ambiguous ones.
    std::vector<PoemQuestion> Questions() const;

private:
    struct Candidate {
        std::string question;
        std::string answer;
        bool ambiguous = false;
    };

    void AddPoem(const std::vector<std::string>& lines);
    void Add(std::string question, std::string answer);

    std::vector<Candidate> candidates_;
    std::unordered_map<std::string, size_t> byQuestion_;
};

}  // namespace ql::data
