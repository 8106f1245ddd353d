#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

TEST(Qlq, HelpListsCommandsAndSucceeds)
{
    const auto r = RunProcess("qlq", {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: qlq COMMAND"), std::string::npos);
}

TEST(Qlq, UnknownCommandOrNoneIsAUsageError)
{
    const auto unknown = RunProcess("qlq", {"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
    EXPECT_EQ(RunProcess("qlq", {}).exitCode, 2);
}

}  // namespace
}  // namespace ql::test
