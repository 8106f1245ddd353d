// SPDX-License-Identifier: GPL-3.0-or-later
// qlq encrypt / qlq decrypt: the answer cipher from the terminal.
#include "cli/ArgParser.h"
#include "cli/CliTexts.h"
#include "cli/Command.h"
#include "platform/GbkCodec.h"
#include "questionbank/encrypt.h"

#include <iostream>

namespace ql::cli {
namespace {

// The key is taken as typed, converted to GBK like the text, so that a
// non-ASCII key means the same bytes it would mean inside the tool.
std::string KeyOption(const ArgParser& p)
{
    return GbkArgument(p.ValueOr("--key", std::string(AnswerKey)), clitext::KeyWhat);
}

int RunEncrypt(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--key"});
    p.ExpectPositional(1, 1);
    std::cout << Encrypt(GbkArgument(p.Positional()[0], clitext::TextWhat), KeyOption(p)) << "\n";
    return 0;
}

int RunDecrypt(const std::vector<std::string>& args)
{
    ArgParser p(args, {"--key"});
    p.ExpectPositional(1, 1);
    std::cout << GbkToUtf8(Decrypt(p.Positional()[0], KeyOption(p))) << "\n";
    return 0;
}

const CommandRegistration encryptCommand{{
    "encrypt",
    "encrypt [--key K] [--] TEXT",
    "Enciphers TEXT (as GBK) like a bank answer; the default key is the answer key.",
    "  --key K  the key (as GBK) instead of the answer key",
    RunEncrypt,
}};

const CommandRegistration decryptCommand{{
    "decrypt",
    "decrypt [--key K] [--] HEX",
    "Deciphers a bank answer (hex digits) and prints it as UTF-8.",
    "  --key K  the key (as GBK) instead of the answer key",
    RunDecrypt,
}};

}  // namespace
}  // namespace ql::cli
