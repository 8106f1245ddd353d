// SPDX-License-Identifier: GPL-3.0-or-later
// The answer cipher. Decrypt of any text either deciphers one byte per pair
// of hex digits after the seed (of one or two digits) or throws EConvertError; Encrypt then Decrypt
// gives the text back (but for the bytes 0 and 255, which encipher alike).
#include "fuzz/FuzzSupport.h"
#include "questionbank/encrypt.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte splits the rest into the key and the text.
    const size_t keyLength = std::min<size_t>(data[0] % 16, size - 1);
    const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

    try {
        const std::string plain = Decrypt(text, key);
        // The seed may be a single digit; a digit left over at the end is ignored.
        QL_FUZZ_CHECK(!text.empty() && plain.size() == (text.size() < 2 ? 0 : (text.size() - 2) / 2));
    } catch (const EConvertError&) { }

    const std::string cipher = EncryptWithSeed(text, key, static_cast<std::uint8_t>(data[0]));
    QL_FUZZ_CHECK(cipher.size() == 2 + 2 * text.size());
    QL_FUZZ_CHECK(cipher.find_first_not_of("0123456789ABCDEF") == std::string::npos);
    // The modulus is 255, so the bytes 0 and 255 encipher alike and either may
    // come back for the other; GBK text holds neither.
    const auto alike = [](std::string bytes) {
        for (char& c : bytes)
            if (c == '\0')
                c = '\xFF';
        return bytes;
    };
    QL_FUZZ_CHECK(alike(Decrypt(cipher, key)) == alike(text));
    return 0;
}
