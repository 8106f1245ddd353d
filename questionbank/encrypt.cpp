// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/encrypt.h"

#include "platform/Hex.h"

#include <random>

namespace ql {
namespace {

// Draws one seed byte per call from a uniform distribution over 0..255.
std::uint8_t DrawSeed()
{
    // thread_local gives each thread its own engine, seeded once from random_device, so threads
    // never share generator state.
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    return static_cast<std::uint8_t>(byte(engine));
}

// Reads one to two hex digits as a number; anything else is a conversion
// error naming the text the way a "$"-prefixed integer conversion would.
unsigned ParseHex(std::string_view digits)
{
    unsigned value = 0;
    bool ok = !digits.empty();
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            ok = false;
            break;
        }
        value = value * 16 + static_cast<unsigned>(d);
    }
    if (!ok)
        throw EConvertError("'$" + std::string(digits) + "' is not a valid integer value");
    return value;
}

// An empty key is swapped for the default one, so key.size() is never zero in the modulo below.
std::string_view EffectiveKey(std::string_view key) { return key.empty() ? DefaultKey : key; }

}  // namespace

std::string EncryptWithSeed(std::string_view text, std::string_view key, std::uint8_t seed)
{
    key = EffectiveKey(key);
    std::string out;
    out.reserve(2 + 2 * text.size());
    AppendHexByte(out, seed);
    // Chaining: each output byte feeds the next, e.g. seed 16 and text byte 65 give (16 + 65) %
    // 255 = 81 before the key XOR, and that XORed value becomes prev.
    unsigned prev = seed;
    for (size_t i = 0; i < text.size(); ++i) {
        // The modulus is 255, so the bytes 0 and 255 cannot be told apart.
        unsigned v = (prev + static_cast<unsigned char>(text[i])) % 255;
        v ^= static_cast<unsigned char>(key[i % key.size()]);
        AppendHexByte(out, static_cast<std::uint8_t>(v));
        prev = v;
    }
    return out;
}

std::string Encrypt(std::string_view text, std::string_view key) { return EncryptWithSeed(text, key, DrawSeed()); }

std::string Decrypt(std::string_view cipher, std::string_view key)
{
    key = EffectiveKey(key);
    // The first pair is the seed; it starts the chain just as in EncryptWithSeed.
    unsigned prev = ParseHex(cipher.substr(0, 2));
    std::string out;
    out.reserve(cipher.size() / 2);
    size_t j = 0;
    // Stepping while two digits remain drops a lone trailing digit.
    for (size_t pos = 2; pos + 2 <= cipher.size(); pos += 2, ++j) {
        const unsigned b = ParseHex(cipher.substr(pos, 2));
        const unsigned x = b ^ static_cast<unsigned char>(key[j % key.size()]);
        // Undoes the addition modulo 255: with prev 200 and plain 100 the encoder stored (300 %
        // 255) = 45, and 45 < 200 gives 45 + 255 - 200 = 100.
        const unsigned plain = prev < x ? x - prev : x + 255 - prev;
        out += static_cast<char>(plain);
        // prev is the enciphered byte after its XOR, matching the value the encoder chained on.
        prev = b;
    }
    return out;
}

}  // namespace ql
