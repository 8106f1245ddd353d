// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answer cipher: a byte-wise chained XOR cipher with a random seed, whose
// output is upper-case hexadecimal. The bank's answers and a few enciphered
// text constants of the main window use it with AnswerKey.

#include "questionbank/EConvertError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view AnswerKey = "7184QXZ";
// Stands in for an empty key in both directions.
inline constexpr std::string_view DefaultKey = "pelmex";

// Enciphers the bytes of text with a fresh random seed (0..255). The result is
// the seed followed by one byte per text byte, each as two upper-case hex
// digits. The bytes 0 and 255 encipher alike; GBK text holds neither.
std::string Encrypt(std::string_view text, std::string_view key);

// Encrypt with the seed given instead of drawn.
std::string EncryptWithSeed(std::string_view text, std::string_view key, std::uint8_t seed);

// Reverses Encrypt. Hex digits may be of either case; a single digit left
// over at the end is ignored. A pair that is not two hex digits (or an empty
// cipher) throws EConvertError "'$XY' is not a valid integer value".
std::string Decrypt(std::string_view cipher, std::string_view key);

}  // namespace ql
