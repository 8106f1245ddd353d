#include "questionbank/KeywordSql.h"

#include "questionbank/GbkChar.h"

namespace ql {
namespace {

void UpperCaseAsciiLetters(std::string& text)
{
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const size_t len = GbkCharLength(bytes, i, n);
        if (len == 1 && bytes[i] >= 'a' && bytes[i] <= 'z')
            bytes[i] = static_cast<unsigned char>(bytes[i] - 32);
        i += len;
    }
}

std::string TrimControlAndBlank(const std::string& text)
{
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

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
    std::string text(keyword);
    UpperCaseAsciiLetters(text);
    text = TrimControlAndBlank(text);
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

std::string_view SearchColumn(SearchMode mode)
{
    return mode == 1 ? "spell" : "Q";
}

std::string BuildSearchSql(SearchMode mode, std::string_view preparedKeyword)
{
    return FillTemplate(SearchSqlTemplate, SearchColumn(mode), preparedKeyword);
}

}  // namespace ql
