// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "upgrade/install/ReleaseSignature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace ql::test {
namespace {

// Runs qlq release-key and release-sign and checks their results with upgrade::ParseReleaseKey and
// upgrade::VerifyReleaseSignature. release-key new writes a secret key file with mode 0600 and
// prints the public key. release-sign writes FILE.sig beside the file and prints that path. Other
// tests check that only text ending in CR LF is signed, when a warning that names qlquery lists
// the url candidates, that an existing key file is kept and that failures exit 2, name the file
// and create no files.
TEST(QlqRelease, NewKeySignsFilesThatVerifyUnderItsPrintedPublicKey)
{
    const TempDir dir;
    const std::string secret = dir.File("release.key");
    const auto made = RunProcess("qlq", {"release-key", "new", secret});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(made.out.size(), 45u) << made.out;  // the key's 44 characters and a line break
    const auto publicKey = upgrade::ParseReleaseKey(made.out.substr(0, 44));
    ASSERT_TRUE(publicKey.has_value()) << made.out;
    struct stat st { };
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    // Masking with 07777 keeps every permission bit, including setuid, setgid and sticky, so the
    // mode must be exactly owner read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string info = "#date=09/06/2011\r\n#url=http://127.0.0.1/x.bin\r\n#sha256=ab\r\n";
    const std::string file = dir.Write("update.inf", info);
    // The second round runs with a .sig already present; its new signature must still verify.
    for (int round = 0; round < 2; ++round) {  // signing again replaces the signature
        const auto signedFile = RunProcess("qlq", {"release-sign", secret, file});
        ASSERT_EQ(signedFile.exitCode, 0) << signedFile.err;
        EXPECT_EQ(signedFile.out, file + ".sig\n");
        // Not the built-in key: the release manager is told who will accept it.
        EXPECT_NE(signedFile.err.find(made.out.substr(0, 44)), std::string::npos) << signedFile.err;
        const std::string signature = ReadFile(file + ".sig");
        // 64 bytes in base64 are 22 groups of four characters, 88 in all, plus the line break.
        EXPECT_EQ(signature.size(), 89u);  // 64 bytes in base64 and a line break
        EXPECT_TRUE(upgrade::VerifyReleaseSignature(info, signature, *publicKey));
        // A single appended space makes verification fail, so the signature covers the exact bytes
        // of the file.
        EXPECT_FALSE(upgrade::VerifyReleaseSignature(info + " ", signature, *publicKey));
    }
}

TEST(QlqRelease, OnlyAFileEndingInCrLfIsSignedAndAnUnclearProgramIsPointedOut)
{
    const TempDir dir;
    const std::string secret = dir.File("release.key");
    ASSERT_EQ(RunProcess("qlq", {"release-key", "new", secret}).exitCode, 0);
    const struct {
        const char* text;
        bool signs;
        const char* warns;  // the candidates named, or nothing
    } cases[] = {
        // The last value would lose its last hex digit.
        {"#url=http://h/a.dat\r\n#sha256=ab", false, nullptr},
        {"#url=http://h/a.dat\n#sha256=ab\n", false, nullptr},
        {"#url=http://h/a.dat\r\n#sha256=ab\r\n", true, nullptr},
        {"#url=http://h/qlq\r\n#sha256=ab\r\n", true, "qlq"},
        {"#url=http://h/qlq\r\n#url2=http://h/tool=%current%tool\r\n#url3=http://h/x\r\n", true, "qlq, x"},
        {"#url=http://h/qlq\r\n#url2=http://h/qlquery\r\n", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = dir.Write("update.inf", c.text);
        ::unlink((file + ".sig").c_str());
        const auto r = RunProcess("qlq", {"release-sign", secret, file});
        EXPECT_EQ(r.exitCode, c.signs ? 0 : 2) << r.err;
        // The ifstream is good only if the .sig file exists and can be opened.
        EXPECT_EQ(std::ifstream(file + ".sig").good(), c.signs);
        if (!c.signs) {
            EXPECT_NE(r.err.find("CR LF"), std::string::npos) << r.err;
        }
        // A warning is recognised by the word qlquery on stderr. The candidates are then found
        // between spaces, so "qlq, x" must appear as one piece.
        const bool warned = r.err.find("qlquery") != std::string::npos;
        EXPECT_EQ(warned, c.warns != nullptr) << r.err;
        if (c.warns) {
            EXPECT_NE(r.err.find(std::string(" ") + c.warns + " "), std::string::npos) << r.err;
        }
    }
}

TEST(QlqRelease, AnExistingKeyIsNeverOverwritten)
{
    const TempDir dir;
    const std::string secret = dir.File("release.key");
    ASSERT_EQ(RunProcess("qlq", {"release-key", "new", secret}).exitCode, 0);
    const std::string before = ReadFile(secret);
    const auto again = RunProcess("qlq", {"release-key", "new", secret});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.out, "");
    // The refusal names the key file it left alone.
    EXPECT_NE(again.err.find(secret), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(secret), before);
}

TEST(QlqRelease, FailuresNameTheFileAndWriteNothing)
{
    const TempDir dir;
    const std::string notAKey = dir.Write("not.key", "hello\n");
    const std::string file = dir.Write("update.inf", "#date=1\r\n");
    const struct {
        std::vector<std::string> args;
        std::string inMessage;
    } cases[] = {
        {{"release-key", "old", dir.File("k")}, "用法: qlq release-key"},
        {{"release-key", "new"}, "用法: qlq release-key"},
        {{"release-sign", file}, "用法: qlq release-sign"},
        {{"release-sign", notAKey, file}, notAKey},
        {{"release-sign", dir.File("missing.key"), file}, dir.File("missing.key")},
    };
    for (const auto& c : cases) {
        const auto r = RunProcess("qlq", c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
    }
    // None of the failures leaves a signature or a new key file behind.
    EXPECT_FALSE(std::ifstream(file + ".sig").good());
    EXPECT_FALSE(std::ifstream(dir.File("k")).good());
}

}  // namespace
}  // namespace ql::test
