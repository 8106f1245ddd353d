#include "import/QuestionFileText.h"

#include "platform/GbkCodec.h"
#include "platform/GbkChar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ql {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowErrno(int error)
{
    throw std::runtime_error(std::strerror(error));
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string ReadQuestionFileBytes(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        ThrowErrno(errno);
    std::string bytes;
    char buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, file.get());
        bytes.append(buf, n);
        if (n < sizeof buf)
            break;
    }
    if (std::ferror(file.get()))
        ThrowErrno(errno ? errno : EIO);
    return bytes;
}

std::string QuestionFileToGbk(std::string bytes)
{
    if (IsPlainAscii(bytes) || !IsValidUtf8(bytes))
        return bytes;
    std::string_view text = bytes;
    if (text.substr(0, Utf8Bom.size()) == Utf8Bom)
        text.remove_prefix(Utf8Bom.size());
    return Utf8ToGbk(text);
}

size_t FindBar(std::string_view gbkLine)
{
    for (size_t i = 0; i < gbkLine.size(); i += GbkCharLength(gbkLine, i))
        if (gbkLine[i] == '|')
            return i;
    return std::string_view::npos;
}

}  // namespace ql
