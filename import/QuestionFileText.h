#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text-level rules of a question file: reading it, telling UTF-8 from
// GBK, trimming and finding the bar between question and answer.
namespace ql {

// The whole content of the file. Throws std::runtime_error with the system's
// reason when the file cannot be opened or read (a directory, for example).
std::string ReadQuestionFileBytes(const std::string& path);

// The file's text as GBK. A file that is valid UTF-8 and not plain ASCII is
// taken for UTF-8 (a leading byte order mark is dropped) and converted;
// anything else is GBK already and returned unchanged.
std::string QuestionFileToGbk(std::string bytes);

// Index of the first "|" of a GBK line that is a character of its own, or
// npos. GBK uses 0x7C as the second byte of some double-byte characters
// (e.g. 81 7C); such a byte does not split the line.
size_t FindBar(std::string_view gbkLine);

}  // namespace ql
