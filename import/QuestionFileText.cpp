// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/QuestionFileText.h"

#include "platform/GbkChar.h"
#include "platform/GbkCodec.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unordered_map>

namespace ql {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowErrno(int error) { throw std::runtime_error(std::strerror(error)); }

[[noreturn]] void ThrowTooLarge()
{
    throw std::runtime_error("文件大于" + std::to_string(MaxQuestionFileBytes >> 20) + "MB,不是题库文件");
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- plausibility -----------------------------------------------------------

// The guess reads at most this much; a question file shows its encoding long before.
constexpr size_t GuessSampleBytes = size_t{1} << 20;

constexpr int UndecodableScore = -3;

// How likely a GBK double-byte character is in the text of a question file.
int GbkCharScore(unsigned lead, unsigned trail)
{
    const bool upperTrail = trail >= 0xA1;  // the GB2312 half of a row
    if (lead >= 0xB0 && lead <= 0xD7 && upperTrail)
        return lead == 0xD7 && trail >= 0xFA ? -2 : 2;  // the 3,755 common hanzi (D7FA-D7FE unassigned)
    if (lead >= 0xD8 && lead <= 0xF7 && upperTrail)
        return 1;  // the less common hanzi of GB2312
    if ((lead == 0xA1 || lead == 0xA3) && upperTrail)
        return 1;  // punctuation, full-width forms
    if (lead >= 0xA2 && lead <= 0xA9 && upperTrail)
        return 0;  // other symbols, kana, Greek, Cyrillic, pinyin, boxes
    if (((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8) && upperTrail)
        return -2;  // user-defined
    if (lead >= 0xA1 && lead <= 0xA7)
        return -2;  // user-defined (trail 40-A0)
    return -1;      // rare hanzi of the GBK extension
}

int ScoreAsGbk(std::string_view bytes)
{
    int score = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = GbkCharLength(bytes, i);
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (length == 2)
            score += GbkCharScore(lead, static_cast<unsigned char>(bytes[i + 1]));
        else if (lead >= 0x80)
            score += UndecodableScore;
        i += length;
    }
    return score;
}

bool IsAsciiLetter(unsigned c) { return (c | 0x20) - 'a' < 26u; }

int ScoreAsUtf8(std::string_view bytes)
{
    std::unordered_map<char32_t, int> known;
    int score = 0;
    bool afterLetter = false;
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        const char32_t cp = NextCodePoint(bytes, i);
        const size_t length = i - start;
        if (cp < 0x80) {
            afterLetter = IsAsciiLetter(cp);
            continue;
        }
        if (cp == U'\uFFFD' && length == 1) {
            score += UndecodableScore;
        } else if (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) {
            // A Latin letter with a mark is likely inside a word (café), and
            // unlikely alone, where a GBK character read as UTF-8 leaves it.
            const bool beforeLetter = i < bytes.size() && IsAsciiLetter(static_cast<unsigned char>(bytes[i]));
            score += afterLetter || beforeLetter ? 2 : -1;
        } else {
            auto [it, isNew] = known.try_emplace(cp, -1);
            if (isNew) {
                const auto gbk = Utf8ToGbkExact(bytes.substr(start, length));
                if (gbk && gbk->size() == 2)
                    it->second =
                        GbkCharScore(static_cast<unsigned char>((*gbk)[0]), static_cast<unsigned char>((*gbk)[1]));
            }
            score += it->second;
        }
        afterLetter = false;
    }
    return score;
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name)
{
    std::string folded;
    for (const char c : name)
        if (c != '-' && c != '_')
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (folded == "auto")
        return TextEncoding::Auto;
    if (folded == "gbk" || folded == "cp936")
        return TextEncoding::Gbk;
    if (folded == "utf8")
        return TextEncoding::Utf8;
    if (folded == "utf16")
        return TextEncoding::Utf16;
    return std::nullopt;
}

const char* TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Gbk: return "gbk";
    case TextEncoding::Utf8: return "utf-8";
    case TextEncoding::Utf16: return "utf-16";
    case TextEncoding::Auto: break;
    }
    return "auto";
}

bool QuestionFileMissing(const std::string& path)
{
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    return type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::directory;
}

std::string ReadQuestionFileBytes(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        ThrowErrno(errno);
    struct stat st { };
    if (::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) > MaxQuestionFileBytes)
        ThrowTooLarge();
    // Devices and pipes tell no size: read them up to the limit.
    std::string bytes;
    char buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, file.get());
        if (bytes.size() + n > MaxQuestionFileBytes)
            ThrowTooLarge();
        bytes.append(buf, n);
        if (n < sizeof buf)
            break;
    }
    if (std::ferror(file.get()))
        ThrowErrno(errno ? errno : EIO);
    return bytes;
}

std::optional<bool> GuessUtf16ByteOrder(std::string_view bytes)
{
    // Every line of a question file has ASCII in it (the bar, the line end),
    // whose UTF-16 code units have a zero byte: high in little-endian order,
    // so at odd positions. GBK and UTF-8 text has no zero bytes at all, but a
    // few stray ones must not turn a file into UTF-16: the reading must also
    // be the more plausible one.
    const std::string_view sample = bytes.substr(0, GuessSampleBytes & ~size_t{1});
    size_t zerosEven = 0, zerosOdd = 0;
    for (size_t i = 0; i < sample.size(); ++i)
        if (sample[i] == '\0')
            ++(i % 2 ? zerosOdd : zerosEven);
    const size_t most = std::max(zerosEven, zerosOdd), least = std::min(zerosEven, zerosOdd);
    if (most < 2 || most * 16 < sample.size() / 2 || least * 3 > most)
        return std::nullopt;
    const bool bigEndian = zerosEven > zerosOdd;
    if (ScoreAsUtf8(Utf16ToUtf8(sample, bigEndian)) <= ScoreAsGbk(sample))
        return std::nullopt;
    return bigEndian;
}

TextEncoding GuessUtf8OrGbk(std::string_view bytes)
{
    std::string_view sample = bytes.substr(0, GuessSampleBytes);
    if (sample.size() < bytes.size()) {
        // End the sample at a line end, so that no character is cut.
        const size_t end = sample.find_last_of("\r\n");
        if (end != std::string_view::npos)
            sample = sample.substr(0, end);
    }
    return ScoreAsUtf8(sample) >= ScoreAsGbk(sample) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

QuestionFileLines::QuestionFileLines(std::string bytes, TextEncoding encoding) : encoding_(encoding)
{
    if (encoding_ == TextEncoding::Auto) {
        if (StartsWith(bytes, Utf16LeBom) || StartsWith(bytes, Utf16BeBom))
            encoding_ = TextEncoding::Utf16;
        else if (StartsWith(bytes, Utf8Bom))
            encoding_ = TextEncoding::Utf8;
        else if (GuessUtf16ByteOrder(bytes))
            encoding_ = TextEncoding::Utf16;
        else if (IsPlainAscii(bytes))
            encoding_ = TextEncoding::Gbk;  // the same bytes either way
        else
            encoding_ = GuessUtf8OrGbk(bytes);
    }
    std::string_view content = bytes;
    if (encoding_ == TextEncoding::Utf16) {
        // The mark tells the byte order, else the zero bytes of the ASCII in
        // it, else little-endian, as Windows writes it.
        bool bigEndian = StartsWith(content, Utf16BeBom);
        if (bigEndian || StartsWith(content, Utf16LeBom))
            content.remove_prefix(2);
        else
            bigEndian = GuessUtf16ByteOrder(content).value_or(false);
        text_ = Utf16ToUtf8(content, bigEndian);
        return;
    }
    if (encoding_ == TextEncoding::Utf8 && StartsWith(content, Utf8Bom))
        bytes.erase(0, Utf8Bom.size());
    text_ = std::move(bytes);
}

bool QuestionFileLines::Next(QuestionFileLine& line)
{
    if (pos_ >= text_.size())
        return false;
    // Neither CR nor LF is ever part of a GBK or UTF-8 character.
    size_t end = text_.find_first_of("\r\n", pos_);
    size_t next = end;
    if (end == std::string::npos)
        end = next = text_.size();
    else
        next += (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1;
    const std::string_view raw(text_.data() + pos_, end - pos_);
    pos_ = next;
    line.number = ++number_;
    if (encoding_ == TextEncoding::Gbk)
        line.gbk = IsValidGbk(raw) ? std::optional<std::string>(raw) : std::nullopt;
    else
        line.gbk = Utf8ToGbkExact(raw);
    return true;
}

size_t FindBar(std::string_view gbkLine)
{
    for (size_t i = 0; i < gbkLine.size(); i += GbkCharLength(gbkLine, i))
        if (gbkLine[i] == '|')
            return i;
    return std::string_view::npos;
}

}  // namespace ql
