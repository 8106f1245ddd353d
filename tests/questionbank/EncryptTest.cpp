// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionbank/encrypt.h"

#include "platform/GbkCodec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ql {
namespace {

using namespace std::string_literals;

// True when every character is a digit or one of the upper-case letters A to F. An empty string
// also counts as true, because find_first_not_of then returns npos.
bool IsUpperHex(const std::string& s) { return s.find_first_not_of("0123456789ABCDEF") == std::string::npos; }

// One fixed case: the plaintext bytes, key and seed go in, and cipher is the exact upper-case hex
// they must give. The name becomes the generated test's suffix.
struct KnownVector {
    const char* name;
    std::string text;
    std::string key;
    std::uint8_t seed;
    std::string cipher;
};

// Worked out by hand from the cipher's rule: v = ((prev + b) mod 255) xor key[i].
const KnownVector kKnownVectors[] = {
    {"EmptyTextIsTheSeedAlone", "", "7184QXZ", 0x05, "05"},
    // 0x10+0x41=0x51 ^ '7'(0x37)=0x66; 0x66+0x42=0xA8 ^ '1'(0x31)=0x99
    {"TwoBytes", "AB", "7184QXZ", 0x10, "106699"},
    // 0xF0+0x20 = 0x110 mod 255 = 0x11 (not 0x10); 0x11 ^ 0x37 = 0x26
    {"ModulusIs255NotF0Plus20", " ", "7184QXZ", 0xF0, "F026"},
    // 0xFE+0x01 = 0xFF mod 255 = 0x00; 0x00 ^ 0x37 = 0x37
    {"ModulusIs255FEPlus01", "\x01", "7184QXZ", 0xFE, "FE37"},
    // the eighth byte wraps around to the key's first character: 0xE8+0x41 -> 0x2A ^ 0x37 = 0x1D
    {"KeyIsCyclic", "AAAAAAAA", "7184QXZ", 0x00, "007686FF75E771E81D"},
    {"EighthKeyCharacterWhenTheKeyIsLonger", "AAAAAAAA", "7184QXZX", 0x00, "007686FF75E771E872"},
    {"EmptyKeyIsDefaultKey", "Hello", "", 0x05, "053DC758A97C"},
    {"DefaultKeyItself", "Hello", "pelmex", 0x05, "053DC758A97C"},
    {"GbkText", "\xC0\xEE\xB0\xD7", "7184QXZ", 0xA7, "A75F7F08EB"},  // 李白
    {"TenBytes", "0123456789", "7184QXZ", 0x5C, "5CBBDD286FF270FC030A7B"},
};

class EncryptKnownVector : public ::testing::TestWithParam<KnownVector> { };

// Checks both directions. EncryptWithSeed must give the expected hex exactly, and Decrypt with
// only the cipher and key must give back the text, so the seed has to be read back from the
// cipher's first pair.
TEST_P(EncryptKnownVector, EnciphersAndDeciphersExactly)
{
    const KnownVector& v = GetParam();
    EXPECT_EQ(EncryptWithSeed(v.text, v.key, v.seed), v.cipher);
    EXPECT_EQ(Decrypt(v.cipher, v.key), v.text);
}

// The lambda turns each vector's name into the test name, so every name must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cipher, EncryptKnownVector, ::testing::ValuesIn(kKnownVectors),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Encrypt, KeyConstants)
{
    EXPECT_EQ(AnswerKey, "7184QXZ");
    EXPECT_EQ(DefaultKey, "pelmex");
}

// Two hex digits for the seed plus two per plaintext byte: empty text gives 2, and ten bytes give
// 2 + 2*10 = 22.
TEST(Encrypt, LengthIsTwoPlusTwicePerByteInUpperCaseHex)
{
    const std::string empty = Encrypt("", AnswerKey);
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_TRUE(IsUpperHex(empty));
    EXPECT_EQ(Decrypt(empty, AnswerKey), "");

    const std::string ten = Encrypt("abcdefghij", AnswerKey);
    EXPECT_EQ(ten.size(), 22u);
    EXPECT_TRUE(IsUpperHex(ten)) << ten;
}

// Sweeps all 256 seeds over GBK text. The first two digits must parse back to the seed, so seed 5
// has to appear as "05" and not "5". ASSERT stops at the first failing seed.
TEST(Encrypt, EverySeedRoundTripsAndIsZeroPadded)
{
    const std::string text = Utf8ToGbk("床前明月光，疑是地上霜。");
    for (int seed = 0; seed <= 255; ++seed) {
        const std::string c = EncryptWithSeed(text, AnswerKey, static_cast<std::uint8_t>(seed));
        ASSERT_EQ(std::stoi(c.substr(0, 2), nullptr, 16), seed);
        ASSERT_TRUE(IsUpperHex(c));
        ASSERT_EQ(Decrypt(c, AnswerKey), text) << "seed " << seed;
    }
}

// Bytes 0 and 255 are left out because they encipher alike, as the test below shows. The keys
// include a one-character key, a non-ASCII key and the empty key, which the vectors above show
// acts as the default key.
TEST(Encrypt, EveryByteExceptZeroAnd255RoundTrips)
{
    std::string all;
    for (int b = 1; b <= 254; ++b)
        all += static_cast<char>(b);
    for (std::string key : {std::string(AnswerKey), "k"s, "\xB9\xFE\xB9\xFE"s, ""s})
        EXPECT_EQ(Decrypt(Encrypt(all, key), key), all) << "key '" << key << "'";
}

TEST(Encrypt, ChineseGbkRoundTrips)
{
    const char* answers[] = {"李白", "秦始皇", "《静夜思》", "床前明月光 疑是地上霜", "答案A1"};
    for (const char* utf8 : answers) {
        const std::string gbk = Utf8ToGbk(utf8);
        const std::string cipher = Encrypt(gbk, AnswerKey);
        // Every GBK byte costs exactly two hex digits after the two seed digits.
        EXPECT_EQ(cipher.size(), 2 + 2 * gbk.size());
        EXPECT_EQ(GbkToUtf8(Decrypt(cipher, AnswerKey)), utf8);
    }
}

TEST(Encrypt, SeedsAreDrawnPerCall)
{
    // 64 draws from 256 seeds all alike would mean the seed is not drawn afresh.
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string c = Encrypt("answer", AnswerKey);
        // Whatever seed each call draws, the cipher must still decrypt.
        EXPECT_EQ(Decrypt(c, AnswerKey), "answer");
        seen.insert(c);
    }
    EXPECT_GT(seen.size(), 1u);
}

// Under mod 255, adding 0x00 and adding 0xFF give the same remainder, so the two texts produce
// identical ciphers. Decrypt can only return one of them, and the test fixes that to 0xFF.
TEST(Encrypt, BytesZeroAnd255EncipherAlikeAndDecipherAs255)
{
    for (int seed : {0x00, 0x33, 0xFE}) {
        const auto s = static_cast<std::uint8_t>(seed);
        const std::string fromZero = EncryptWithSeed("a\x00z"s, AnswerKey, s);
        const std::string from255 = EncryptWithSeed("a\xFFz"s, AnswerKey, s);
        EXPECT_EQ(fromZero, from255);
        EXPECT_EQ(Decrypt(fromZero, AnswerKey), "a\xFFz"s);
    }
}

// Hex pairs are read without regard to case. A single trailing digit is dropped, so "1066997"
// reads as "106699", and a lone "5" gives empty text just as "05" does.
TEST(Decrypt, AcceptsLowerCaseAndIgnoresAnOddLastDigit)
{
    EXPECT_EQ(Decrypt("106699", AnswerKey), "AB");
    EXPECT_EQ(Decrypt("a75f7f08eb", AnswerKey), "\xC0\xEE\xB0\xD7");
    EXPECT_EQ(Decrypt("1066997", AnswerKey), "AB");
    EXPECT_EQ(Decrypt("10669", AnswerKey), "A");
    EXPECT_EQ(Decrypt("05", AnswerKey), "");
    EXPECT_EQ(Decrypt("5", AnswerKey), "");
}

// A cipher that Decrypt must reject, paired with the exact message its EConvertError must carry.
struct BadCipher {
    std::string cipher;
    std::string message;
};

class DecryptFailure : public ::testing::TestWithParam<BadCipher> { };

// The message quotes the two characters that failed to parse, after a '$'. For example, "10660x"
// fails at its third pair, giving "$0x". An empty cipher has no seed pair, so the message holds
// "$" alone.
TEST_P(DecryptFailure, NamesTheOffendingPair)
{
    try {
        Decrypt(GetParam().cipher, AnswerKey);
        // Reached only if Decrypt returned normally. An exception of any other type is not caught
        // here and fails the test as well.
        FAIL() << "no exception for '" << GetParam().cipher << "'";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), GetParam().message.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Cipher, DecryptFailure,
                         ::testing::Values(BadCipher{"", "'$' is not a valid integer value"},
                                           BadCipher{"G1", "'$G1' is not a valid integer value"},
                                           BadCipher{"Z", "'$Z' is not a valid integer value"},
                                           BadCipher{"10660x", "'$0x' is not a valid integer value"},
                                           BadCipher{"10 6", "'$ 6' is not a valid integer value"},
                                           BadCipher{"1066-9", "'$-9' is not a valid integer value"},
                                           BadCipher{"10\xC0\xEE", "'$\xC0\xEE' is not a valid integer value"}));

// EConvertError must be catchable as std::runtime_error.
TEST(Decrypt, FailureIsARuntimeError) { EXPECT_THROW(Decrypt("xyz", AnswerKey), std::runtime_error); }

}  // namespace
}  // namespace ql
