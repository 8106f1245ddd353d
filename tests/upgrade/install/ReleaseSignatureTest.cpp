// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/ReleaseSignature.h"

#include "platform/Base64.h"
#include "platform/Hex.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ql::upgrade {
namespace {

std::string FromHex(std::string_view hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
    return out;
}

template <size_t N>
std::array<unsigned char, N> ArrayFromHex(std::string_view hex)
{
    const std::string bytes = FromHex(hex);
    std::array<unsigned char, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// RFC 8032, section 7.1, test 1: the empty message.
constexpr std::string_view kRfcSecret = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kRfcPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kRfcSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";
// RFC 8032, test 2: the one-byte message 0x72.
constexpr std::string_view kRfc2Secret = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr std::string_view kRfc2Signature =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

std::string SignatureFileOf(std::string_view hexSignature) { return Base64Encode(FromHex(hexSignature)) + "\n"; }

TEST(ReleaseSignature, Rfc8032VectorsSignAndVerify)
{
    const auto secret = ReleaseSecretKey::FromSeed(ArrayFromHex<32>(kRfcSecret));
    const ReleasePublicKey key = secret.PublicKey();
    EXPECT_EQ(key, (ArrayFromHex<32>(kRfcPublic)));
    EXPECT_EQ(secret.SignatureFile(""), SignatureFileOf(kRfcSignature));
    EXPECT_TRUE(VerifyReleaseSignature("", SignatureFileOf(kRfcSignature), key));

    const auto secret2 = ReleaseSecretKey::FromSeed(ArrayFromHex<32>(kRfc2Secret));
    EXPECT_EQ(secret2.SignatureFile("\x72"), SignatureFileOf(kRfc2Signature));
    EXPECT_TRUE(VerifyReleaseSignature("\x72", SignatureFileOf(kRfc2Signature), secret2.PublicKey()));
}

TEST(ReleaseSignature, OnlyTheExactBytesUnderTheRightKeyVerify)
{
    const std::string info = "#date=09/06/2011\r\n#url=http://127.0.0.1/a.bin\r\n#sha256=00\r\n";
    const auto secret = ReleaseSecretKey::Generate();
    const ReleasePublicKey key = secret.PublicKey();
    const std::string sig = secret.SignatureFile(info);
    const std::string line = sig.substr(0, sig.size() - 1);
    ASSERT_TRUE(VerifyReleaseSignature(info, sig, key));

    std::string flippedData = info;
    flippedData[3] ^= 0x01;
    std::string flippedSignature = *Base64Decode(line);
    flippedSignature[10] ^= 0x40;
    const std::string otherKeySignature = ReleaseSecretKey::Generate().SignatureFile(info);

    const struct {
        const char* name;
        std::string data;
        std::string signatureFile;
        bool valid;
    } cases[] = {
        {"trailing LF", info, line + "\n", true},
        {"trailing CR LF", info, line + "\r\n", true},
        {"no line break", info, line, true},
        {"two line breaks", info, line + "\n\n", false},
        {"blank before", info, " " + line + "\n", false},
        {"a second line", info, sig + sig, false},
        {"flipped byte in the file", flippedData, sig, false},
        {"one byte more in the file", info + "\n", sig, false},
        {"flipped byte in the signature", info, Base64Encode(flippedSignature) + "\n", false},
        {"another key's signature", info, otherKeySignature, false},
        {"bad base64", info, line.substr(0, 40) + "!" + line.substr(41) + "\n", false},
        {"URL-safe base64", info, Base64Encode(*Base64Decode(line)).replace(0, 1, "-") + "\n", false},
        {"63 bytes", info, Base64Encode(Base64Decode(line)->substr(0, 63)) + "\n", false},
        {"empty", info, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerifyReleaseSignature(c.data, c.signatureFile, key), c.valid) << c.name;

    // The right signature under a wrong key.
    ReleasePublicKey wrongKey = key;
    wrongKey[0] ^= 0x01;
    EXPECT_FALSE(VerifyReleaseSignature(info, sig, wrongKey));
    EXPECT_FALSE(VerifyReleaseSignature(info, sig, ReleaseSecretKey::Generate().PublicKey()));
}

TEST(ReleaseSignature, PublicKeysAreExactlyThirtyTwoBytesOfBase64)
{
    const ReleasePublicKey key = ArrayFromHex<32>(kRfcPublic);
    const std::string text = ReleaseKeyText(key);
    EXPECT_EQ(text, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
    EXPECT_EQ(ParseReleaseKey(text), key);
    for (const std::string& bad :
         {text.substr(0, 43), text + "\n", std::string("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUR=="),
          Base64Encode(std::string(31, 'k')), Base64Encode(std::string(33, 'k')), std::string()})
        EXPECT_FALSE(ParseReleaseKey(bad).has_value()) << bad;
}

TEST(ReleaseSignature, BuiltInKeyIsAValidKey)
{
    EXPECT_EQ(ParseReleaseKey(ReleaseKeyText(BuiltInReleaseKey())), BuiltInReleaseKey());
}

TEST(ReleaseSecretKeyFile, WrittenForTheOwnerOnlyReadBackAndNeverOverwritten)
{
    const test::TempDir dir;
    const std::string path = dir.File("release.key");
    const auto secret = ReleaseSecretKey::Generate();
    secret.WriteFile(path);

    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string pem = test::ReadFile(path);
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << pem;

    const auto read = ReleaseSecretKey::ReadFile(path);
    EXPECT_EQ(read.PublicKey(), secret.PublicKey());
    EXPECT_EQ(read.SignatureFile("x"), secret.SignatureFile("x"));

    // A second key over the first would lose the release key for good.
    EXPECT_THROW(ReleaseSecretKey::Generate().WriteFile(path), ReleaseKeyError);
    EXPECT_EQ(test::ReadFile(path), pem);

    // Nor is a link planted at the name written through.
    const std::string victim = dir.Write("victim", "keep");
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("link.key").c_str()), 0);
    EXPECT_THROW(secret.WriteFile(dir.File("link.key")), ReleaseKeyError);
    EXPECT_EQ(test::ReadFile(victim), "keep");
}

TEST(ReleaseSecretKeyFile, AnythingButAnEd25519KeyIsRefused)
{
    const test::TempDir dir;
    const std::string garbage = dir.Write("garbage.key", "not a key\n");
    const std::string publicOnly =
        dir.Write("public.pem", "-----BEGIN PUBLIC KEY-----\n"
                                "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                                "-----END PUBLIC KEY-----\n");
    for (const std::string& path : {garbage, publicOnly, dir.File("missing.key")}) {
        try {
            ReleaseSecretKey::ReadFile(path);
            ADD_FAILURE() << path;
        } catch (const ReleaseKeyError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ql::upgrade
