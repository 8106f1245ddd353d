// SPDX-License-Identifier: GPL-3.0-or-later
// qlq spell: the spell code of a text, as the import makes it.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "platform/Hex.h"

#include <iostream>

namespace ql::cli {
namespace {

// Hex digits, two per byte; blanks between bytes are allowed for readability.
std::string BytesFromHex(const std::string& hex)
{
    std::string bytes;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' && high < 0)
            continue;
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw UsageError(clitext::NotHexBytes(hex));
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    if (high >= 0)
        throw UsageError(clitext::OddHexDigits(hex));
    return bytes;
}

int RunSpell(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--max"}, {"--full", "--mark-missing", "--keep-all", "--hex"});
    p.ExpectPositional(1, 1);
    const int options = (p.Has("--full") ? FullSpell : 0) | (p.Has("--mark-missing") ? MarkMissing : 0) |
                        (p.Has("--keep-all") ? KeepAllBytes : 0);
    const int maxLength = p.IntValueOr("--max", 255);
    const bool hex = p.Has("--hex");
    const std::string& text = p.Positional()[0];

    const std::string spell =
        TextToSpell(hex ? BytesFromHex(text) : GbkArgument(text, clitext::TextWhat), options, maxLength);
    // The code is ASCII unless --keep-all lets other bytes through; those are
    // written as they are, and --hex shows them exactly.
    std::cout << (hex ? HexOf(spell) : spell) << "\n";
    return 0;
}

const CommandRegistration spellCommand{{
    "spell",
    "spell [--full] [--mark-missing] [--keep-all] [--max N] [--hex] [--] TEXT",
    "Prints the pinyin spell code of TEXT (initials, or whole syllables with --full), cut to N bytes "
    "(default 255); with --hex, TEXT and the result are hexadecimal GBK bytes.",
    "  --full          whole syllables instead of initials\n"
    "  --mark-missing  a character without pinyin gives \"?\" instead of nothing\n"
    "  --keep-all      other characters are kept instead of dropped\n"
    "  --max N         cut the code to N bytes (default 255)\n"
    "  --hex           TEXT is hex digits of GBK bytes (blanks between bytes allowed), and\n"
    "                  the code is printed in hex; for bytes that are not UTF-8 text",
    RunSpell,
}};

}  // namespace
}  // namespace ql::cli
