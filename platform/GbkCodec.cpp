// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GbkCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace ql {
namespace {

// One iconv descriptor per direction and thread; iconv_open is costly and a
// descriptor keeps shift state, so it must not be shared between threads.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(::iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { ::iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence starting at lead byte c (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    if (c >= 0xE0)
        return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2)
        return 2;
    return 1;
}

// What to do with bytes the converter cannot take: how many to skip (at least
// one) and the text to put in their place.
struct InvalidInput {
    size_t skip;
    std::string_view replacement;
};

// Converts the whole input with one output buffer sized to it, so that iconv
// runs over the text once instead of stopping each time a small buffer fills.
// The room is grown only when a conversion gives more bytes than expected.
template <typename OnInvalid>
std::string Convert(const IconvHandle& h, std::string_view in, OnInvalid onInvalid)
{
    // No direction used here gives more than 3 bytes for 2 (GBK and UTF-16 to UTF-8).
    std::string out(in.size() + in.size() / 2 + 16, '\0');
    size_t used = 0;
    ::iconv(h.get(), nullptr, nullptr, nullptr, nullptr);

    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = ::iconv(h.get(), &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end): let the caller
        // decide how much to skip and what to emit instead.
        const InvalidInput invalid = onInvalid(reinterpret_cast<unsigned char*>(src), srcLeft);
        const size_t skip = std::min(srcLeft, std::max<size_t>(invalid.skip, 1));
        if (out.size() - used < invalid.replacement.size())
            out.resize(out.size() * 2 + invalid.replacement.size());
        std::copy(invalid.replacement.begin(), invalid.replacement.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(used));
        used += invalid.replacement.size();
        src += skip;
        srcLeft -= skip;
        ::iconv(h.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

constexpr std::string_view ReplacementUtf8 = "\xEF\xBF\xBD";

// How many bytes a UTF-8 character that iconv refused takes, for '?' in its place.
size_t RefusedUtf8Length(const unsigned char* p, size_t left)
{
    const size_t n = Utf8SequenceLength(*p);
    if (n == 1)
        return 1;
    if (n > left) {
        // A character cut off at the end of the text: one '?' for all of it.
        size_t i = 1;
        while (i < left && (p[i] & 0xC0) == 0x80)
            ++i;
        return i;
    }
    // A well-formed character GBK lacks: skip the whole of it. A broken
    // sequence: skip only the lead byte and look again at the rest.
    return IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p), n)) ? n : 1;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    thread_local const IconvHandle h("UTF-8", "GBK");
    return Convert(h, gbk, [](const unsigned char*, size_t) { return InvalidInput{1, ReplacementUtf8}; });
}

std::string Utf8ToGbk(std::string_view utf8)
{
    thread_local const IconvHandle h("GBK", "UTF-8");
    return Convert(h, utf8, [](const unsigned char* p, size_t left) {
        return InvalidInput{RefusedUtf8Length(p, left), "?"};
    });
}

std::optional<std::string> Utf8ToGbkExact(std::string_view utf8)
{
    thread_local const IconvHandle h("GBK", "UTF-8");
    bool refused = false;
    std::string gbk = Convert(h, utf8, [&](const unsigned char*, size_t left) {
        refused = true;
        return InvalidInput{left, {}};
    });
    if (refused)
        return std::nullopt;
    return gbk;
}

bool IsValidGbk(std::string_view gbk)
{
    thread_local const IconvHandle h("UTF-8", "GBK");
    bool refused = false;
    Convert(h, gbk, [&](const unsigned char*, size_t left) {
        refused = true;
        return InvalidInput{left, {}};
    });
    return !refused;
}

std::string Utf16ToUtf8(std::string_view utf16, bool bigEndian)
{
    thread_local const IconvHandle le("UTF-8", "UTF-16LE");
    thread_local const IconvHandle be("UTF-8", "UTF-16BE");
    // A lone surrogate or an odd last byte: one replacement per code unit.
    return Convert(bigEndian ? be : le, utf16, [](const unsigned char*, size_t) {
        return InvalidInput{2, ReplacementUtf8};
    });
}

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const size_t n = Utf8SequenceLength(c);
        if (n == 1 || static_cast<size_t>(end - p) < n)
            return false;
        for (size_t i = 1; i < n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        // Reject overlong forms, surrogates and code points above U+10FFFF.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
            (c == 0xF4 && p[1] > 0x8F))
            return false;
        p += n;
    }
    return true;
}

bool IsPlainAscii(std::string_view bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

char32_t NextCodePoint(std::string_view utf8, size_t& i)
{
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t n = Utf8SequenceLength(c);
    if (c >= 0x80 && (n == 1 || utf8.size() - i < n || !IsValidUtf8(utf8.substr(i, n)))) {
        ++i;
        return U'\uFFFD';
    }
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    return cp;
}

}  // namespace ql
