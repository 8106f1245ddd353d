// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// LIKE matching for GBK text. The engine's own like() reads the bank's GBK
// bytes as UTF-8, so a trail byte of 0xC0 or above swallows the next
// character's bytes and real matches are missed. This matcher walks both the
// pattern and the text as GBK characters instead.

#include <string_view>

struct sqlite3;

namespace ql {

class TMkSqlite;

// True when text matches the LIKE pattern:
//  - "%" matches any run of characters, also the empty one;
//  - "_" matches exactly one character;
//  - an ASCII letter matches itself in either case;
//  - every other character matches only itself, byte for byte.
// A character is a lead byte 0x81..0xFE followed by a trail byte
// 0x40..0xFE (not 0x7F), or else one byte. So a trail byte that happens to be
// "_", "%" or a letter is never a wildcard and never case-folded, and a match
// always starts on a character boundary of the text.
// Allocates nothing; time is linear in the text for the usual %word% patterns.
bool GbkLikeMatch(std::string_view pattern, std::string_view text);

// Replaces the two-argument like() - and so the LIKE operator without ESCAPE -
// on the open connection of bank with GbkLikeMatch. NULL in either argument
// gives NULL, as with the engine's own. Throws the database's "%d:%s" error
// when the engine refuses the function.
void RegisterGbkLike(TMkSqlite& bank);

// RegisterGbkLike on the open connection of bank (once) and on every
// connection it opens later. OpenBank, the keyword search and the import's
// save call it, so that no search or save runs on the engine's own like(),
// however the bank was opened.
void UseGbkLike(TMkSqlite& bank);

// The same on a connection of the engine that was opened by other means (the
// benchmarks' reference side); the binding must be loaded already. Returns
// the engine's result code.
int CreateGbkLikeFunction(sqlite3* db);

}  // namespace ql
