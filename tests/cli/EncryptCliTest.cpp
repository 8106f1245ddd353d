// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

// Runs qlq encrypt and decrypt as child processes: a text encrypted with the default key or with
// --key decrypts back to itself, a known cipher decrypts under the default key, and bad hex or a
// missing text exits 2. FirstLine keeps stdout up to its first line break, or all of it if there
// is none.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(QlqEncrypt, ChineseTextRoundTripsThroughGbk)
{
    const std::string text = "床前明月光";  // five characters, ten GBK bytes
    // The empty key list runs both directions with the default key.
    for (const std::vector<std::string>& key : {std::vector<std::string>{}, {"--key", "k2"}}) {
        std::vector<std::string> args{"encrypt"};
        args.insert(args.end(), key.begin(), key.end());
        args.push_back(text);
        const auto enc = RunProcess("qlq", args);
        ASSERT_EQ(enc.exitCode, 0) << enc.err;
        const std::string cipher = FirstLine(enc.out);
        // 22 hex digits: two for the seed, as in the known answer below, then two for each of the
        // ten GBK bytes.
        EXPECT_EQ(cipher.size(), 22u) << cipher;

        args = {"decrypt"};
        args.insert(args.end(), key.begin(), key.end());
        args.push_back(cipher);
        const auto dec = RunProcess("qlq", args);
        ASSERT_EQ(dec.exitCode, 0) << dec.err;
        EXPECT_EQ(dec.out, text + "\n");
    }
}

TEST(QlqDecrypt, KnownAnswerUnderTheAnswerKey)
{
    // 李白 enciphered under 7184QXZ with the seed A7.
    const auto r = RunProcess("qlq", {"decrypt", "A75F7F08EB"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "李白\n");
}

TEST(QlqDecrypt, MalformedHexFailsWithTheConversionMessage)
{
    const auto r = RunProcess("qlq", {"decrypt", "A75G"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The text is read in pairs, A7 then 5G. The rejected pair 5G is shown with a $ prefix, so A7
    // was read without error.
    EXPECT_NE(r.err.find("'$5G' is not a valid integer value"), std::string::npos) << r.err;
}

TEST(QlqEncrypt, MissingTextIsAUsageError)
{
    const auto r = RunProcess("qlq", {"encrypt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("用法: qlq encrypt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ql::test
