// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/HttpAddress.h"
#include "upgrade/http/TauCustomHTTP.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

TEST(CrackUrl, SplitsAddresses)
{
    const auto p = CrackUrl("https://us%40r:p%3Ass@host.example:8443/dir/file.inf?a=1#top");
    EXPECT_EQ(p.scheme, "https");
    EXPECT_EQ(p.user, "us@r");
    EXPECT_EQ(p.password, "p:ss");
    EXPECT_EQ(p.host, "host.example");
    EXPECT_EQ(p.port, 8443);
    EXPECT_EQ(p.path, "/dir/file.inf");
    EXPECT_EQ(p.extra, "?a=1#top");

    const auto bare = CrackUrl("127.0.0.1:81/x");
    EXPECT_EQ(bare.scheme, "http");
    EXPECT_EQ(bare.host, "127.0.0.1");
    EXPECT_EQ(bare.port, 81);
    EXPECT_EQ(bare.path, "/x");

    const auto file = CrackUrl("file:///tmp/a%20b.txt");
    EXPECT_EQ(file.scheme, "file");
    EXPECT_EQ(file.host, "");
    EXPECT_EQ(file.path, "/tmp/a%20b.txt");
}

TEST(EncodeExtra, EscapesTheQueryOnce)
{
    EXPECT_EQ(EncodeExtra("?a b+c"), "?a%20b%2Bc");
    EXPECT_EQ(EncodeExtra("?a%20b"), "?a%20b");  // already escaped: unchanged
    EXPECT_EQ(EncodeExtra("?x=<1>*#\t\xe4"), "?x=%3C1%3E%2A%23%09%E4");
    EXPECT_EQ(EncodeExtra("?100%"), "?100%25");
    // What is escaped is left as it is: "%26" stays inside its value.
    EXPECT_EQ(EncodeExtra("?q=a%26b&c=%2b%2F"), "?q=a%26b&c=%2b%2F");
    EXPECT_EQ(EncodeExtra("?a%20b%2"), "?a%20b%252");
    EXPECT_EQ(EncodeExtra("?%zz%"), "?%25zz%25");
}

TEST(RealmOf, TakesTheQuotedValue)
{
    EXPECT_EQ(RealmOf("Basic realm=\"x\""), "x");
    EXPECT_EQ(RealmOf("Basic"), "Basic");
    EXPECT_EQ(RealmOf(""), "");
}

TEST(SchemeAllowed, OnlyListedSchemes)
{
    const struct {
        const char* url;
        bool web, every;
    } cases[] = {
        {"http://h/x", true, true},          {"HTTPS://h/x", true, true},     {"h/x", true, true},
        {"file:///etc/passwd", false, true}, {"gopher://h/1x", false, false}, {"dict://h/d:x", false, false},
        {"ftp://h/x", false, false},         {"httpx://h/x", false, false},   {"://h", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SchemeAllowed(c.url, kWebSchemes), c.web) << c.url;
        EXPECT_EQ(SchemeAllowed(c.url, kEveryScheme), c.every) << c.url;
    }
    EXPECT_EQ(SchemesNamedFrom("https://h/update.inf"), kWebSchemes);
    EXPECT_EQ(SchemesNamedFrom("file:///srv/update.inf"), kEveryScheme);
}

TEST(LInfo, StoresCredentialsScrambled)
{
    const std::string bytes = EncodeLInfo("ab", "c");
    ASSERT_EQ(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], 4);                                       // N, not scrambled
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 2u ^ 0xEFu);  // the user name's length
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 'a' ^ 0xEFu);
    std::string user, password;
    ASSERT_TRUE(DecodeLInfo(bytes, user, password));
    EXPECT_EQ(user, "ab");
    EXPECT_EQ(password, "c");
    EXPECT_FALSE(DecodeLInfo(std::string("\x09\x01", 2), user, password));  // cut short
}

}  // namespace
}  // namespace ql::upgrade
