// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/tools/PoemQuestions.h"

#include "data/tools/FortuneText.h"
#include "platform/GbkCodec.h"

#include <algorithm>

namespace ql::data {
namespace {

// NextCodePoint advances i past one UTF-8 sequence, so each Chinese character becomes one element
// and the searches and substrings below count characters, not bytes.
std::u32string Decode(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();)
        out += NextCodePoint(utf8, i);
    return out;
}

// Plain UTF-8 encoding in 1 to 4 bytes by range. For example, 《 (U+300A) is below 0x10000 and
// becomes E3 80 8A.
std::string Encode(std::u32string_view text)
{
    std::string out;
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u32string Trimmed(std::u32string_view s)
{
    // U+3000, the ideographic space, counts as blank. A newline never reaches here, because lines
    // are split at '\n'.
    auto blank = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\u3000'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::u32string(s);
}

bool StartsWith(std::u32string_view s, std::u32string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The part of a title line from "《" to the first "》", with the katakana middle
// dot some titles use replaced by the one GBK holds.
std::u32string TitleOf(std::u32string_view line)
{
    // Searching for the close from npos also yields npos, so the single check below covers a
    // missing "《" too. "唐诗《静夜思》李白" gives "《静夜思》", brackets included.
    const size_t open = line.find(U'《');
    const size_t close = line.find(U'》', open);
    if (open == std::u32string_view::npos || close == std::u32string_view::npos)
        return {};
    std::u32string title(line.substr(open, close - open + 1));
    std::replace(title.begin(), title.end(), U'\u30FB', U'\u00B7');
    return title;
}

// "作者：王维" or "作者:柳开（９４６－９９９）" or "作者:宋徽宗〔赵佶〕（...）": the name alone.
std::u32string AuthorOf(std::u32string_view line)
{
    // Drops the two characters 作 and 者; callers pass only lines that start with them.
    line.remove_prefix(2);  // 作者
    if (!line.empty() && (line.front() == U':' || line.front() == U'：'))
        line.remove_prefix(1);
    // The name ends at the earliest of the three opening brackets. When none is present all finds
    // are npos and the whole rest is kept; "作者:柳开（９４６－９９９）" gives "柳开".
    line = line.substr(0, std::min({line.find(U'（'), line.find(U'('), line.find(U'〔')}));
    return Trimmed(line);
}

bool IsVerseBreak(char32_t c)
{
    // Full-width and ASCII punctuation both end a verse.
    return std::u32string_view(U"，。？！；：、,.?!;:").find(c) != std::u32string_view::npos;
}

// The verses of a body line, without punctuation and quotation marks.
std::vector<std::u32string> VersesOf(std::u32string_view line)
{
    std::vector<std::u32string> verses;
    std::u32string current;
    auto flush = [&] {
        current = Trimmed(current);
        // Fragments shorter than two characters are dropped as too short to ask about.
        if (current.size() >= 2)
            verses.push_back(current);
        current.clear();
    };
    for (const char32_t c : line) {
        if (IsVerseBreak(c))
            flush();
        else if (c != U'“' && c != U'”' && c != U'‘' && c != U'’')
            current += c;
    }
    flush();
    return verses;
}

// A character GBK lacks does not survive the round trip, so comparing with the original detects
// it.
bool GbkCanStore(const std::string& utf8) { return GbkToUtf8(Utf8ToGbk(utf8)) == utf8; }

}  // namespace

void PoemQuestions::AddFortunes(std::string_view text)
{
    // Colour codes are stripped here too, so text that did not come through ReadFortuneText is
    // handled the same way.
    const std::string clean = WithoutColourCodes(text);
    std::vector<std::string> lines;
    size_t pos = 0;
    // Running while pos <= size also takes a last line without a trailing newline; the record
    // after the last "%" is then closed by the AddPoem below.
    while (pos <= clean.size()) {
        size_t end = clean.find('\n', pos);
        if (end == std::string::npos)
            end = clean.size();
        std::string line = clean.substr(pos, end - pos);
        pos = end + 1;
        if (line == "%") {
            AddPoem(lines);
            lines.clear();
        } else {
            lines.push_back(std::move(line));
        }
    }
    AddPoem(lines);
}

void PoemQuestions::AddPoem(const std::vector<std::string>& lines)
{
    std::u32string title;
    std::u32string author;
    std::vector<std::u32string> section;  // verses of the current poem or section
    auto closeSection = [&] {
        for (size_t i = 0; i + 1 < section.size(); ++i)
            Add(Encode(section[i]) + "的下一句", Encode(section[i + 1]));
        section.clear();
    };
    for (const std::string& raw : lines) {
        const std::u32string line = Decode(raw);
        // The branch order matters: the first line with 《 is the title and the first 作者 line is
        // the author, and neither is ever read as verses.
        if (title.empty() && line.find(U'《') != std::u32string::npos) {
            title = TitleOf(line);
        } else if (author.empty() && StartsWith(line, U"作者")) {
            author = AuthorOf(line);
        } else if (Trimmed(line).empty() || line.front() == U' ') {
            closeSection();  // blank line or an indented heading such as "其一"
        } else if (!author.empty()) {
            for (auto& verse : VersesOf(line))
                section.push_back(std::move(verse));
        }
    }
    closeSection();
    // The author question is made only when both the title and the author were found.
    if (!title.empty() && !author.empty())
        Add(Encode(title) + "的作者是", Encode(author));
}

void PoemQuestions::Add(std::string question, std::string answer)
{
    // A pair GBK cannot store is dropped, both question and answer.
    if (!GbkCanStore(question) || !GbkCanStore(answer))
        return;
    // The map records a question's index only the first time it is seen.
    const auto [it, isNew] = byQuestion_.try_emplace(question, candidates_.size());
    if (isNew) {
        candidates_.push_back({std::move(question), std::move(answer)});
        return;
    }
    Candidate& known = candidates_[it->second];
    // The same answer again is a harmless duplicate. A different one marks the question ambiguous,
    // and it stays in candidates_ so later repeats still find it and it stays excluded.
    if (known.answer != answer)
        known.ambiguous = true;
}

// Candidates are kept in first-met order, and ambiguous ones are skipped here rather than removed.
std::vector<PoemQuestion> PoemQuestions::Questions() const
{
    std::vector<PoemQuestion> out;
    for (const Candidate& c : candidates_)
        if (!c.ambiguous)
            out.push_back({c.question, c.answer});
    return out;
}

}  // namespace ql::data
