// SPDX-License-Identifier: GPL-3.0-or-later
// TextToSpell: the fast path (no options, or FullSpell alone) against the
// general one, which MarkMissing takes and which differs only by the "?" it
// writes for characters without a code; the cut to MaxLength is a prefix of
// the whole; without KeepAllBytes the result is letters, digits and blanks.
#include "fuzz/FuzzSupport.h"
#include "pinyin/IMCode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int maxLength = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const int options : {0, FullSpell}) {
        const std::string fast = TextToSpell(text, options, INT_MAX);
        std::string general = TextToSpell(text, options | MarkMissing, INT_MAX);
        general.erase(std::remove(general.begin(), general.end(), '?'), general.end());
        QL_FUZZ_CHECK(fast == general);
        QL_FUZZ_CHECK(TextToSpell(text, options, maxLength) == fast.substr(0, static_cast<size_t>(maxLength)));
        for (const char c : fast) {
            const auto u = static_cast<unsigned char>(c);
            QL_FUZZ_CHECK(u == ' ' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'));
        }
    }
    const std::string all = TextToSpell(text, KeepAllBytes | FullSpell | MarkMissing, INT_MAX);
    QL_FUZZ_CHECK(TextToSpell(text, KeepAllBytes | FullSpell | MarkMissing, maxLength) ==
                  all.substr(0, static_cast<size_t>(maxLength)));
    return 0;
}
