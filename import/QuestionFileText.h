// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text-level rules of a question file: reading it, telling its encoding,
// splitting it into lines and finding the bar between question and answer.
namespace ql {

// How the bytes of a question file are read. Auto honours a byte order mark
// (UTF-8, UTF-16 LE or BE) and otherwise chooses between UTF-8 and GBK by
// which reading gives the more plausible text.
enum class TextEncoding { Auto, Gbk, Utf8, Utf16 };

// "auto", "gbk", "utf-8" and "utf-16" (case and the dash do not matter).
std::optional<TextEncoding> ParseTextEncoding(std::string_view name);
const char* TextEncodingName(TextEncoding encoding);

// No question file comes near this; /dev/zero or a disk image would only be
// read until memory runs out.
inline constexpr size_t MaxQuestionFileBytes = size_t{256} << 20;

// True when there is no question file of that name to read: nothing there,
// or a directory, which the user is told the same about.
bool QuestionFileMissing(const std::string& path);

// The whole content of the file. Throws std::runtime_error with the system's
// reason when the file cannot be opened or read, or when it holds more than
// MaxQuestionFileBytes.
std::string ReadQuestionFileBytes(const std::string& path);

// One line of a question file: its 1-based number and its text as GBK, or
// nothing when the line cannot be decoded in the file's encoding (or holds a
// character GBK lacks), so it must be skipped rather than stored garbled.
struct QuestionFileLine {
    int number = 0;
    std::optional<std::string> gbk;
};

// Reads a question file's lines one at a time. Lines end with CR LF, LF or a
// lone CR; a byte order mark is dropped.
class QuestionFileLines {
public:
    QuestionFileLines(std::string bytes, TextEncoding encoding);

    // The encoding the lines are read in (never Auto).
    TextEncoding Encoding() const { return encoding_; }

    // The next line, or false after the last.
    bool Next(QuestionFileLine& line);

    // Bytes of the content taken so far and in all, for progress.
    size_t Position() const { return pos_; }
    size_t Size() const { return text_.size(); }

private:
    std::string text_;  // UTF-8 or GBK, without byte order mark
    TextEncoding encoding_;
    size_t pos_ = 0;
    int number_ = 0;
};

// Whether the bytes (no byte order mark) look like UTF-16 by their zero
// bytes, and then whether big-endian; nullopt when they do not.
std::optional<bool> GuessUtf16ByteOrder(std::string_view bytes);

// Which of UTF-8 and GBK reads the bytes (no byte order mark) more
// plausibly: each character scores by how likely it is in real text (common
// hanzi and punctuation high, rare and private-use characters low, bytes
// that do not decode lowest), and the higher total wins; UTF-8 on a tie.
TextEncoding GuessUtf8OrGbk(std::string_view bytes);

// Index of the first "|" of a GBK line that is a character of its own, or
// npos. GBK uses 0x7C as the second byte of some double-byte characters
// (e.g. 81 7C); such a byte does not split the line.
size_t FindBar(std::string_view gbkLine);

}  // namespace ql
