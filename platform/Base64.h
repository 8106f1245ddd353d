// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Standard base64 (RFC 4648, "+/" alphabet, "=" padding), written and read in
// one place.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

std::string Base64Encode(std::string_view bytes);

// The bytes of a canonical standard base64 text: padded to a multiple of four,
// nothing but the alphabet and the final padding, unused bits zero. Anything
// else (blanks, line breaks, URL-safe letters) gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace ql
