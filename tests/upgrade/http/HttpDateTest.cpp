// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/HttpDate.h"

#include <gtest/gtest.h>

namespace ql::upgrade {
namespace {

// 6 November 1994 08:49:37 UTC
constexpr HttpTime kRfc = 784111777;

// Each case is a form that servers send: RFC 1123, ignoring case and surrounding spaces, RFC 850
// with a two-digit year, asctime, and numeric offsets turned into UTC, so 16:49:37 +0800 is
// 08:49:37 UTC. A date without a time is read as midnight.
TEST(HttpDate, ReadsTheFormsServersSend)
{
    struct Case {
        const char* text;
        HttpTime expected;
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kRfc},
        {"  sun, 06 nov 1994 08:49:37 GMT  ", kRfc},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kRfc},
        {"Sun Nov  6 08:49:37 1994", kRfc},
        {"Sun, 06 Nov 1994 16:49:37 +0800", kRfc},
        {"Sun, 06 Nov 1994 03:49:37 -0500", kRfc},
        {"06 Nov 1994", kRfc - (8 * 3600 + 49 * 60 + 37)},
        {"Tue, 01 Jan 30 00:00:00 GMT", 1893456000},  // two-digit year below 80: 2030
        {"", 0},
        {"yesterday", 0},
        {"Mon, 31 Feb 2011 00:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 25:49:37 GMT", 0},
    };
    // Empty text, free text and impossible values such as 31 February or hour 25 all give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ParseHttpDate(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace ql::upgrade
