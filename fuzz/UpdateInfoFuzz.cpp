// SPDX-License-Identifier: GPL-3.0-or-later
// The update information file on any content. Reading a key finds what a
// plain search from the start finds; the file list keeps its limits and pairs
// every entry with its digest and size limit; the release signature holds for
// the exact bytes signed and for nothing else, and a signature file only in
// its one spelling.
#include "fuzz/FuzzSupport.h"
#include "platform/Base64.h"
#include "upgrade/install/ReleaseSignature.h"
#include "upgrade/UpdateInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace ql;
using namespace ql::upgrade;

namespace {

// The key reader as the file format states it, one search per key.
std::string PlainInfoValue(std::string_view text, std::string_view key, bool braced)
{
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    };
    const std::string needle = lower(key) + (braced ? "={" : "=");
    const auto at = lower(text).find(needle);
    if (at == std::string::npos)
        return {};
    const size_t start = at + needle.size();
    size_t end = start;
    if (braced)
        end = std::min(text.size(), text.find('}', start));
    else
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 32)
            ++end;
    end = std::min(end, text.size() >= 2 ? text.size() - 2 : 0);
    return end > start ? std::string(text.substr(start, end - start)) : std::string();
}

const struct {
    const char* key;
    bool braced;
} Keys[] = {
    {"#date", false},
    {"#url", false},
    {"#url0", false},
    {"#url1", false},
    {"#URL2", false},
    {"#sha256", false},
    {"#size2", false},
    {"#message", true},
    {"#message", false},
    {"#a#b", false},
    {"#", false},
    {"url", false},
    {"#kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", false},
};

const ReleaseSecretKey& Key()
{
    static const ReleaseSecretKey key = ReleaseSecretKey::FromSeed({1, 2, 3, 4, 5, 6, 7, 8});
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const auto& k : Keys)
        QL_FUZZ_CHECK(InfoValue(text, k.key, k.braced) == PlainInfoValue(text, k.key, k.braced));

    const TauUpdateInfo info = ParseUpdateInfo(text);
    const auto count = static_cast<size_t>(info.files.Count());
    QL_FUZZ_CHECK(count <= static_cast<size_t>(kMaxInfoFiles));
    QL_FUZZ_CHECK(info.sha256.size() == count && info.sizeLimit.size() == count);
    int64_t taken = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string& entry = info.files[int(i)];
        QL_FUZZ_CHECK(!entry.empty());
        QL_FUZZ_CHECK(
            std::none_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }));
        QL_FUZZ_CHECK(
            std::none_of(info.sha256[i].begin(), info.sha256[i].end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        QL_FUZZ_CHECK(info.sizeLimit[i] >= 0);
        taken += int64_t(entry.size() + info.sha256[i].size());
    }
    QL_FUZZ_CHECK(taken <= kMaxInfoFileSize);
    if (count > 0)
        QL_FUZZ_CHECK(info.files[0] == PlainInfoValue(text, "#url", false) ||
                      info.files[0] == PlainInfoValue(text, "#url0", false) ||
                      info.files[0] == PlainInfoValue(text, "#url1", false));

    // Signed as it is, it verifies; with one byte changed, or the input taken
    // as its own signature, it does not.
    const ReleasePublicKey publicKey = Key().PublicKey();
    const std::string signature = Key().SignatureFile(text);
    QL_FUZZ_CHECK(VerifyReleaseSignature(text, signature, publicKey));
    if (!text.empty()) {
        std::string changed = text;
        changed[size / 2] = char(changed[size / 2] ^ 0x01);
        QL_FUZZ_CHECK(!VerifyReleaseSignature(changed, signature, publicKey));
    }
    QL_FUZZ_CHECK(!VerifyReleaseSignature(text, text, publicKey));

    // Taken as a signature file of a fixed information file, the input holds
    // only when it is that file's one signature line, with or without its
    // line break: no other spelling of the base64 or of the signature passes.
    static const std::string fixedInfo = "#date=09/06/2011\r\n#url=http://127.0.0.1/a\r\n#sha256=00\r\n";
    static const std::string fixedSignature = Key().SignatureFile(fixedInfo);
    static const std::string line = fixedSignature.substr(0, fixedSignature.size() - 1);
    QL_FUZZ_CHECK(VerifyReleaseSignature(fixedInfo, text, publicKey) ==
                  (text == line || text == line + "\n" || text == line + "\r\n"));

    // Base64 has one text per byte string.
    QL_FUZZ_CHECK(Base64Decode(Base64Encode(text)) == text);
    if (const auto bytes = Base64Decode(text))
        QL_FUZZ_CHECK(Base64Encode(*bytes) == text);
    return 0;
}
