// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationDir.h"
#include "platform/TickCount.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(ApplicationDir, IsTheExecutablesDirectoryWithTrailingSlash)
{
    const std::string dir = ApplicationDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // Comparing canonical paths lets the two spellings differ in links, ".." or trailing slashes.
    EXPECT_EQ(std::filesystem::canonical(dir), std::filesystem::canonical(QL_BIN_DIR));
    EXPECT_TRUE(std::filesystem::exists(dir + "ql_platform_tests"));
}

TEST(TickCount, AdvancesWithWrapSafeArithmetic)
{
    const uint32_t a = TickCount();
    const uint32_t b = TickCount();
    // Unsigned subtraction is modular, so a wrap still gives a small difference: a = 0xFFFFFFF0
    // and b = 0x10 give b - a = 32.
    EXPECT_LT(b - a, 1000u);  // unsigned difference stays small across a wrap too
}

}  // namespace
}  // namespace ql
