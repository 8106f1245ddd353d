// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/PanelText.h"

#include "ocr/RecognizedText.h"

#include <cstddef>
#include <optional>

namespace ql::ocr {
namespace {

using CodePoints32 = std::vector<CodePoint>;

// How many option labels a panel may show: A to D, or ① to ⑩.
constexpr char32_t LastLetter = U'D';
constexpr char32_t FirstCircled = U'①';
constexpr char32_t LastCircled = U'⑩';
// A line with header words is the header when at most this many of its
// characters are not part of them (a misread word of the header).
constexpr size_t MaxHeaderRest = 2;

bool IsAsciiAlnum(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
bool IsChineseNumeral(char32_t c)
{
    return std::u32string_view(U"零〇一二三四五六七八九十百两").find(c) != std::u32string_view::npos;
}
// Chinese characters and the CJK blocks around them.
bool IsWide(char32_t c) { return c >= 0x2E80 && !(c >= 0xFF00 && c <= 0xFFEF) && !(c >= 0x3000 && c <= 0x303F); }
// What the matcher compares: letters, digits, Chinese characters.
bool IsMatchable(char32_t c)
{
    return IsAsciiAlnum(c) || IsWide(c) || (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') ||
           (c >= U'ａ' && c <= U'ｚ');
}
// What follows an option's letter: A、 A. A: A)
bool IsLabelSeparator(char32_t c)
{
    return std::u32string_view(U"、.．:：)）,，").find(c) != std::u32string_view::npos;
}

// The option letter c stands for (upper-case ASCII), or 0.
char32_t OptionLetter(char32_t c)
{
    if (c >= U'Ａ' && c <= U'Ｚ')
        c = c - U'Ａ' + U'A';
    if (c >= U'ａ' && c <= U'ｚ')
        c = c - U'ａ' + U'a';
    if (c >= U'a' && c <= U'z')
        c = c - U'a' + U'A';
    return c >= U'A' && c <= LastLetter ? c : 0;
}

struct Label {
    size_t length = 0;  // code points, the separator and an opening bracket included
    std::string name;
};

// The label of the circled number at ordinal (0 for ①), as UTF-8.
std::string CircledLabel(char32_t ordinal)
{
    constexpr std::string_view Circled = "①②③④⑤⑥⑦⑧⑨⑩";  // three bytes each
    constexpr size_t Bytes = 3;
    return std::string(Circled.substr(std::min<size_t>(ordinal, LastCircled - FirstCircled) * Bytes, Bytes));
}

// The option label at cps[i], if one is there. At the start of a line a
// letter needs only a Chinese character after it (OCR drops the 、 at
// times); inside a line it needs its separator, or else must be the letter
// after the previous one standing between Chinese characters, so a letter
// of an option's own text (DNA, A股) does not split it.
std::optional<Label> LabelAt(const CodePoints32& cps, size_t i, char32_t previousLetter)
{
    const size_t n = cps.size();
    auto at = [&](size_t k) { return k < n ? cps[k].c : U'\0'; };
    const bool lineStart = i == 0;
    if (!lineStart && IsAsciiAlnum(at(i - 1)))
        return std::nullopt;
    if (at(i) >= FirstCircled && at(i) <= LastCircled) {
        const size_t length = IsLabelSeparator(at(i + 1)) ? 2 : 1;
        return Label{length, CircledLabel(at(i) - FirstCircled)};
    }
    // (A) （A）
    if ((at(i) == U'(' || at(i) == U'（') && OptionLetter(at(i + 1)) && (at(i + 2) == U')' || at(i + 2) == U'）'))
        return Label{3, std::string(1, static_cast<char>(OptionLetter(at(i + 1))))};
    const char32_t letter = OptionLetter(at(i));
    if (!letter || IsAsciiAlnum(at(i + 1)))
        return std::nullopt;
    const std::string name(1, static_cast<char>(letter));
    if (IsLabelSeparator(at(i + 1)))
        return Label{2, name};
    const bool upper = at(i) == letter || (at(i) >= U'Ａ' && at(i) <= U'Ｚ');
    if (upper && IsWide(at(i + 1)) && (lineStart || (letter == previousLetter + 1 && IsWide(at(i - 1)))))
        return Label{1, name};
    return std::nullopt;
}

// Length in code points of a word of the header at cps[i], or 0: 第7题,
// 第7/20题, 剩余, 倒计时, 12秒, 7/20, and the examination's stages.
size_t HeaderWordAt(const CodePoints32& cps, size_t i)
{
    const size_t n = cps.size();
    auto at = [&](size_t k) { return k < n ? cps[k].c : U'\0'; };
    auto digitsFrom = [&](size_t k, bool numerals) {
        while (IsDigit(at(k)) || (numerals && IsChineseNumeral(at(k))))
            ++k;
        return k;
    };
    if (at(i) == U'第') {
        size_t j = digitsFrom(i + 1, true);
        if (j > i + 1 && (at(j) == U'/' || at(j) == U'／'))
            j = digitsFrom(j + 1, true);
        if (j > i + 1 && std::u32string_view(U"题道轮关场").find(at(j)) != std::u32string_view::npos)
            return j + 1 - i;
        return 0;
    }
    if (IsDigit(at(i))) {
        const size_t j = digitsFrom(i, false);
        if (at(j) == U'秒' || at(j) == U's' || at(j) == U'S' || at(j) == U'题')
            return j + 1 - i;
        if (at(j) == U'/' || at(j) == U'／') {
            const size_t k = digitsFrom(j + 1, false);
            return k > j + 1 ? k - i : 0;
        }
        return 0;
    }
    for (std::u32string_view word : {U"剩余时间", U"剩余", U"倒计时", U"限时", U"时间", U"科举", U"乡试", U"会试",
                                     U"殿试", U"县试", U"府试", U"院试", U"童试", U"省试", U"答题"}) {
        if (cps.size() - i >= word.size()) {
            size_t k = 0;
            while (k < word.size() && at(i + k) == word[k])
                ++k;
            if (k == word.size())
                return k;
        }
    }
    return 0;
}

std::string Slice(std::string_view utf8, const CodePoints32& cps, size_t from, size_t to)
{
    const size_t begin = from < cps.size() ? cps[from].begin : utf8.size();
    const size_t end = to < cps.size() ? cps[to].begin : utf8.size();
    std::string_view slice = utf8.substr(begin, end - begin);
    while (!slice.empty() && slice.front() == ' ')
        slice.remove_prefix(1);
    while (!slice.empty() && slice.back() == ' ')
        slice.remove_suffix(1);
    return std::string(slice);
}

size_t MatchableCount(const CodePoints32& cps)
{
    size_t n = 0;
    for (const CodePoint& cp : cps)
        n += IsMatchable(cp.c) ? 1 : 0;
    return n;
}

bool IsHeader(const CodePoints32& cps)
{
    size_t headerWords = 0;
    size_t rest = 0;
    for (size_t i = 0; i < cps.size();) {
        if (const size_t word = HeaderWordAt(cps, i)) {
            ++headerWords;
            i += word;
            continue;
        }
        rest += IsMatchable(cps[i].c) && !IsDigit(cps[i].c) ? 1 : 0;
        ++i;
    }
    return headerWords > 0 && rest <= MaxHeaderRest;
}

// An option as read: the label when it could be read, and the text.
struct Segment {
    std::string label;  // empty when none was read
    std::string text;
};

// The options in one cell of a line: split at each label.
void AppendSegments(std::string_view cell, std::vector<Segment>& out)
{
    const CodePoints32 cps = CodePoints(cell);
    if (MatchableCount(cps) == 0)
        return;
    std::string name;
    size_t textBegin = 0;
    if (const auto first = LabelAt(cps, 0, 0)) {
        name = first->name;
        textBegin = first->length;
    }
    auto letterOf = [](const std::string& n) { return n.size() == 1 ? static_cast<char32_t>(n[0]) : char32_t{0}; };
    for (size_t i = textBegin + 1; i <= cps.size(); ++i) {
        const auto next = i < cps.size() ? LabelAt(cps, i, letterOf(name)) : std::nullopt;
        if (i < cps.size() && !next)
            continue;
        out.push_back({name, Slice(cell, cps, textBegin, i)});
        if (next) {
            name = next->name;
            textBegin = i + next->length;
            i = textBegin;
        }
    }
}

// Where an option label stands in its series: A and ① are 0.
std::optional<int> OrdinalOf(const std::string& label)
{
    if (label.size() == 1 && label[0] >= 'A' && label[0] <= static_cast<char>(LastLetter))
        return label[0] - 'A';
    const CodePoints32 cps = CodePoints(label);
    if (cps.size() == 1 && cps[0].c >= FirstCircled && cps[0].c <= LastCircled)
        return static_cast<int>(cps[0].c - FirstCircled);
    return std::nullopt;
}

struct Line {
    std::vector<std::string> cells;  // tidy
    std::string text;                // the cells joined
    std::vector<size_t> sources;     // of each code point of text: its byte offset in the text read
    LineKind kind = LineKind::Blank;
};

// The line raw, which begins at byte offset at of the text read.
Line LineOf(std::string_view raw, size_t at)
{
    Line line;
    size_t begin = 0;
    while (begin <= raw.size()) {
        size_t end = raw.find('\t', begin);
        if (end == std::string_view::npos)
            end = raw.size();
        TidyText cell = TidyWithSources(raw.substr(begin, end - begin));
        if (!cell.text.empty()) {
            line.text += cell.text;
            for (const size_t source : cell.sources)
                line.sources.push_back(at + begin + source);
            line.cells.push_back(std::move(cell.text));
        }
        begin = end + 1;
    }
    // The first cell tells an options line; the whole line a header.
    line.kind = KindOfLine(line.text);
    if (line.kind == LineKind::Options && !LabelAt(CodePoints(line.cells[0]), 0, 0))
        line.kind = IsHeader(CodePoints(line.text)) ? LineKind::Header : LineKind::Question;
    return line;
}

std::vector<Line> LinesOf(std::string_view utf8)
{
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin <= utf8.size()) {
        size_t end = utf8.find('\n', begin);
        if (end == std::string_view::npos)
            end = utf8.size();
        Line line = LineOf(utf8.substr(begin, end - begin), begin);
        if (line.kind != LineKind::Blank)
            lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

// Options whose labels could not be read are read in order, so each takes
// the label after the one before it; the series is the one of the labels
// read, else ①②…, as Tesseract reads letters but not circled numbers.
std::vector<PanelOption> Named(const std::vector<Segment>& segments)
{
    bool circled = true;
    for (const Segment& s : segments)
        if (OrdinalOf(s.label))
            circled = s.label.size() > 1;
    std::vector<PanelOption> out;
    int ordinal = -1;
    for (const Segment& s : segments) {
        const auto read = OrdinalOf(s.label);
        ordinal = read ? *read : ordinal + 1;
        out.push_back({!s.label.empty() ? s.label
                       : circled        ? CircledLabel(static_cast<char32_t>(ordinal))
                                        : std::string(1, static_cast<char>('A' + std::min(ordinal, 25))),
                       s.text});
    }
    return out;
}

// Where the options begin among lines: at the first line that begins with
// a label, taking before it the lines of the options whose labels were
// misread (B first means A's line is the one before); without labels read,
// at the last lines that are cells of a grid, else at the last four lines.
// lines.size() when the panel shows no options. At least one line is left
// for the question.
size_t OptionsBegin(const std::vector<Line>& lines)
{
    const size_t n = lines.size();
    auto questionLinesBefore = [&](size_t end) {
        size_t q = 0;
        for (size_t k = 0; k < end; ++k)
            q += lines[k].kind == LineKind::Question ? 1 : 0;
        return q;
    };
    for (size_t k = 0; k < n; ++k) {
        if (lines[k].kind != LineKind::Options)
            continue;
        std::vector<Segment> first;
        AppendSegments(lines[k].cells[0], first);
        int missing = first.empty() ? 0 : OrdinalOf(first[0].label).value_or(0);
        size_t begin = k;
        while (missing > 0 && begin > 0 && lines[begin - 1].kind == LineKind::Question &&
               questionLinesBefore(begin - 1) > 0) {
            --begin;
            missing -= static_cast<int>(lines[begin].cells.size());
        }
        return begin;
    }
    size_t grid = n;
    while (grid > 0 && lines[grid - 1].cells.size() >= 2 && lines[grid - 1].kind != LineKind::Header)
        --grid;
    if (grid < n && questionLinesBefore(grid) > 0)
        return grid;
    constexpr size_t ColumnOfFour = 4;
    size_t column = n;
    size_t taken = 0;
    while (column > 0 && taken < ColumnOfFour && lines[column - 1].kind != LineKind::Header) {
        --column;
        ++taken;
    }
    return taken == ColumnOfFour && questionLinesBefore(column) > 0 ? column : n;
}

// The question without the header's words before it ("【科举】…", "乡试·第7题 …"
// on the question's own line), when something is left.
std::string WithoutHeaderWords(const std::string& question)
{
    const CodePoints32 cps = CodePoints(question);
    size_t i = 0;
    size_t from = 0;
    while (i < cps.size()) {
        if (!IsMatchable(cps[i].c)) {
            ++i;
            continue;
        }
        const size_t word = HeaderWordAt(cps, i);
        // A stage's name right before the question's first character is the
        // question's own word (科举始于哪个朝代); a number or seconds are not.
        const bool numbered = cps[i].c == U'第' || IsDigit(cps[i].c);
        if (word == 0 ||
            (!numbered && i + word < cps.size() && IsMatchable(cps[i + word].c) && !HeaderWordAt(cps, i + word)))
            break;
        i += word;
        from = i;
    }
    if (from == 0)
        return question;
    while (from < cps.size() && !IsMatchable(cps[from].c))
        ++from;
    const CodePoints32 rest(cps.begin() + static_cast<std::ptrdiff_t>(from), cps.end());
    return MatchableCount(rest) >= 2 ? Slice(question, cps, from, cps.size()) : question;
}

}  // namespace

LineKind KindOfLine(std::string_view tidyUtf8)
{
    const CodePoints32 cps = CodePoints(tidyUtf8);
    if (MatchableCount(cps) == 0)
        return LineKind::Blank;
    if (LabelAt(cps, 0, 0))
        return LineKind::Options;
    return IsHeader(cps) ? LineKind::Header : LineKind::Question;
}

PanelText ReadPanelText(std::string_view recognizedUtf8)
{
    const std::vector<Line> lines = LinesOf(recognizedUtf8);
    const size_t optionsBegin = OptionsBegin(lines);
    // Text with where each of its code points stands in the text read.
    struct Traced {
        std::string text;
        std::vector<size_t> sources;
        void Append(const Line& line)
        {
            text += line.text;
            sources.insert(sources.end(), line.sources.begin(), line.sources.end());
        }
    };
    Traced question;
    Traced allButOptions;
    Traced all;
    std::vector<Segment> segments;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        all.Append(line);
        if (k >= optionsBegin) {
            if (line.kind != LineKind::Header)
                for (const std::string& cell : line.cells)
                    AppendSegments(cell, segments);
            continue;
        }
        allButOptions.Append(line);
        if (line.kind == LineKind::Question)
            question.Append(line);
    }
    const Traced& chosen = !question.text.empty() ? question : !allButOptions.text.empty() ? allButOptions : all;
    PanelText panel;
    panel.options = Named(segments);
    panel.question = WithoutLayoutPrefix(WithoutHeaderWords(chosen.text));
    // What is left out of the question is all before it.
    const size_t kept = CodePoints(panel.question).size();
    if (chosen.text.ends_with(panel.question) && kept <= chosen.sources.size())
        panel.questionSources.assign(chosen.sources.end() - static_cast<std::ptrdiff_t>(kept), chosen.sources.end());
    return panel;
}

}  // namespace ql::ocr
