// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognizedText.h"

#include "platform/GbkCodec.h"

namespace ql::ocr {

std::vector<CodePoint> CodePoints(std::string_view utf8)
{
    std::vector<CodePoint> out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t begin = i;
        // NextCodePoint moves i past the code point; begin is kept from before that call.
        out.push_back({NextCodePoint(utf8, i), begin});
    }
    return out;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\u3000'; }

namespace {

bool IsAsciiAlnum(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
bool IsChineseNumeral(char32_t c)
{
    return std::u32string_view(U"零〇一二三四五六七八九十百两").find(c) != std::u32string_view::npos;
}
bool IsSeparator(char32_t c) { return std::u32string_view(U"：:、.．,，)）").find(c) != std::u32string_view::npos; }
// What may follow a label such as 题目: OCR reads a colon as a comma or stop too.
bool IsLabelEnd(char32_t c) { return std::u32string_view(U"：:，,.．、;；").find(c) != std::u32string_view::npos; }

// Length in code points of one layout label at the start of cps[from..], or 0.
size_t LabelLength(const std::vector<CodePoint>& cps, size_t from)
{
    const size_t n = cps.size();
    auto at = [&](size_t i) { return i < n ? cps[i].c : U'\0'; };
    size_t i = from;
    // 题目： 问题： 试题： 题干： — only with the colon, as a question may begin with 问题 too.
    for (std::u32string_view word : {U"题目", U"问题", U"试题", U"题干"}) {
        // The two characters and their end mark, e.g. "题目：", are 3 code points; without an end
        // mark the word is not a label.
        if (at(i) == word[0] && at(i + 1) == word[1] && IsLabelEnd(at(i + 2)))
            return 3;
    }
    // 第3题 第十二题、
    if (at(i) == U'第') {
        size_t j = i + 1;
        while (IsDigit(at(j)) || IsChineseNumeral(at(j)))
            ++j;
        // Example "第十二题、": j passes 十二, then 题, then the separator 、, so 5 is returned.
        if (j > i + 1 && (at(j) == U'题' || at(j) == U'道')) {
            ++j;
            while (IsSeparator(at(j)))
                ++j;
            return j - from;
        }
        // A 第 that does not start such a label returns 0 at once, without trying the number forms
        // below.
        return 0;
    }
    // (3) （3）
    if (at(i) == U'(' || at(i) == U'（') {
        size_t j = i + 1;
        while (IsDigit(at(j)))
            ++j;
        return j > i + 1 && (at(j) == U')' || at(j) == U'）') ? j + 1 - from : 0;
    }
    // 3. 3、 3:
    size_t j = i;
    while (IsDigit(at(j)))
        ++j;
    // The comma is not accepted here, though IsSeparator allows it for 第…题: "3，" is left as text.
    if (j > i && IsSeparator(at(j)) && at(j) != U',' && at(j) != U'，')
        return j + 1 - from;
    return 0;
}

}  // namespace

TidyText TidyWithSources(std::string_view utf8)
{
    const std::vector<CodePoint> cps = CodePoints(utf8);
    TidyText out;
    char32_t lastKept = 0;
    for (size_t k = 0; k < cps.size(); ++k) {
        if (IsBlank(cps[k].c))
            continue;
        const bool blankBefore = k > 0 && IsBlank(cps[k - 1].c);
        // A blank is put back only between two ASCII letters or digits, e.g. "ABC DEF" keeps one
        // space and "中 文" loses it; the blank's source is the offset of the code point after it.
        if (blankBefore && IsAsciiAlnum(lastKept) && IsAsciiAlnum(cps[k].c)) {
            out.text += ' ';
            out.sources.push_back(cps[k].begin);
        }
        // The code point ends where the next begins, or at the text's end, so its bytes are copied
        // exactly as they stand in the input.
        const size_t end = k + 1 < cps.size() ? cps[k + 1].begin : utf8.size();
        out.text.append(utf8.substr(cps[k].begin, end - cps[k].begin));
        out.sources.push_back(cps[k].begin);
        lastKept = cps[k].c;
    }
    return out;
}

std::string TidyRecognizedText(std::string_view utf8) { return TidyWithSources(utf8).text; }

std::string WithoutLayoutPrefix(std::string_view tidyUtf8)
{
    const std::vector<CodePoint> cps = CodePoints(tidyUtf8);
    size_t from = 0;
    // Labels are removed one after another, e.g. "第3题(3)问" loses "第3题" and then "(3)", leaving
    // "问".
    while (from < cps.size()) {
        const size_t label = LabelLength(cps, from);
        if (label == 0)
            break;
        from += label;
        // Tidy text keeps a blank only between ASCII letters or digits, as after "3." before a
        // Latin word; skipping it lets the next label or the question start cleanly.
        while (from < cps.size() && IsBlank(cps[from].c))
            ++from;
    }
    // When the labels take the whole text, the result is empty.
    return std::string(from < cps.size() ? tidyUtf8.substr(cps[from].begin) : std::string_view());
}

}  // namespace ql::ocr
