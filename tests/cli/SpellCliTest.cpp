// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::test {
namespace {

// One spell case. name becomes the test name suffix, args follow the spell subcommand, and out is
// the expected stdout without its trailing newline.
struct SpellCliCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

// The fixture adds no state; each instantiated case supplies its own SpellCliCase.
class QlqSpell : public ::testing::TestWithParam<SpellCliCase> { };

TEST_P(QlqSpell, PrintsTheSpellCode)
{
    const auto& c = GetParam();
    // spell goes first so that each case lists only its options and text.
    std::vector<std::string> args{"spell"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProcess("qlq", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Every successful run prints exactly one line, even when the code is empty.
    EXPECT_EQ(r.out, c.out + "\n");
}

// Without --full, each character gives one initial. --max cuts the code, and the default limit is
// 255, so 300 letters give 255. --mark-missing puts ? for each character with no code. --keep-all
// keeps characters that would otherwise be dropped. --hex takes its input and writes its output as
// hex, and blanks between byte groups are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, QlqSpell,
    ::testing::Values(SpellCliCase{"initials", {"中华人民共和国"}, "ZHRMGHG"},
                      SpellCliCase{"full_cut", {"--full", "--max", "10", "中华人民共和国"}, "ZHONGHUARE"},
                      SpellCliCase{"default_cut_255", {std::string(300, 'a')}, std::string(255, 'A')},
                      SpellCliCase{"mark_missing", {"--mark-missing", "佛、中"}, "??Z"},
                      SpellCliCase{"keep_all", {"--keep-all", "a,b，"}, "A,B,"},
                      SpellCliCase{"hex_in_and_out", {"--hex", "D6D0 CEC4"}, "5A57"},
                      SpellCliCase{"hex_lone_lead_kept", {"--hex", "--keep-all", "61b0"}, "41B0"},
                      SpellCliCase{"hex_ff_pair", {"--hex", "--keep-all", "B0FF"}, "B0FF"},
                      SpellCliCase{"hex_number_row", {"--hex", "a2fc"}, "3132"}, SpellCliCase{"empty_text", {""}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The bad inputs are: no text, an odd number of hex digits, non-hex digits, a --max that is not a
// number, a negative --max, an unknown option, and two texts instead of one.
TEST(QlqSpellErrors, BadArgumentsAreUsageErrors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"spell"},
                                                                                      {"spell", "--hex", "ABC"},
                                                                                      {"spell", "--hex", "zz"},
                                                                                      {"spell", "--max", "x", "a"},
                                                                                      {"spell", "--max", "-1", "a"},
                                                                                      {"spell", "--loud", "a"},
                                                                                      {"spell", "a", "b"}}) {
        const auto r = RunProcess("qlq", args);
        // args.back() shows which case failed.
        EXPECT_EQ(r.exitCode, 2) << args.back();
        // Every rejection prints the spell usage on stderr, and stdout stays empty.
        EXPECT_NE(r.err.find("用法: qlq spell"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace ql::test
