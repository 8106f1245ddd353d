// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProcess.h"
#include "tests/support/SharedTestData.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ql::test {
namespace {

// Checks the qlq command line by running the built qlq as a child process through RunProcess and
// reading its exit code, stdout and stderr: 0 for help, version and finished work, 2 for every
// usage error, which puts its message and the usage line on stderr. kCommands is the list that the
// top-level help and each command's own help are checked against. kHelperCommands are the commands
// qlq passes to qlq-helper; they are checked with a copy of qlq that has no helper beside it.
const std::vector<std::string> kCommands = {"decrypt",     "encrypt",      "import", "new-bank", "ocr",
                                            "release-key", "release-sign", "search", "spell",    "sql"};
// The ones qlq hands to qlq-helper.
const std::vector<std::string> kHelperCommands = {"ocr", "release-key", "release-sign"};

TEST(Qlq, HelpListsCommandsAndSucceeds)
{
    const auto r = RunProcess("qlq", {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: qlq COMMAND"), std::string::npos);
    // The two leading spaces and the trailing space make each match a whole entry of the command
    // list, so a name that appears inside a longer line cannot satisfy it.
    for (const std::string& command : kCommands)
        EXPECT_NE(r.out.find("  qlq " + command + " "), std::string::npos) << command;
}

TEST(Qlq, UnknownCommandOrNoneIsAUsageError)
{
    const auto unknown = RunProcess("qlq", {"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("未知命令"), std::string::npos) << unknown.err;
    // No command at all is the same usage error as an unknown one.
    EXPECT_EQ(RunProcess("qlq", {}).exitCode, 2);
    const auto option = RunProcess("qlq", {"--frobnicate"});
    EXPECT_EQ(option.exitCode, 2);
    EXPECT_NE(option.err.find("未知选项"), std::string::npos) << option.err;
}

TEST(Qlq, VersionLongAndShort)
{
    for (const char* flag : {"--version", "-V"}) {
        const auto r = RunProcess("qlq", {flag});
        EXPECT_EQ(r.exitCode, 0) << flag;
        // If stdout had no line break, find returns npos and npos + 1 wraps to 0, so the compared
        // line is empty and the check fails instead of throwing.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "qlq " + test::Version + "\n") << flag;
        EXPECT_NE(r.out.find("\nLicense GPL-3.0-or-later: "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << flag;
    }
}

// Every command's own help, with either flag and wherever it stands among
// the options, goes to stdout and succeeds without doing the work; after
// "--" it is an argument like any other.
TEST(Qlq, EveryCommandHasItsOwnHelp)
{
    for (const std::string& command : kCommands) {
        for (const std::vector<std::string>& tail :
             std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--bogus", "-h", "x"}}) {
            std::vector<std::string> args{command};
            args.insert(args.end(), tail.begin(), tail.end());
            const auto r = RunProcess("qlq", args);
            EXPECT_EQ(r.exitCode, 0) << command << " " << tail.front() << "\n" << r.err;
            // rfind from position 0 is a starts-with test, so stdout must begin with this
            // command's usage line.
            EXPECT_EQ(r.out.rfind("usage: qlq " + command + " ", 0), 0u) << r.out;
            EXPECT_EQ(r.err, "") << command;
        }
        EXPECT_EQ(RunProcess("qlq", {"help", command}).out, RunProcess("qlq", {command, "--help"}).out);
    }
    // After --, -h is spell's text: the output H shows it was taken as a word and not as a request
    // for help.
    const auto spellDash = RunProcess("qlq", {"spell", "--", "-h"});
    EXPECT_EQ(spellDash.exitCode, 0) << spellDash.err;
    EXPECT_EQ(spellDash.out, "H\n");
}

// qlq answers the help and option errors of the commands qlq-helper runs by
// itself; only running one needs qlq-helper, and its absence is a failure.
TEST(Qlq, HelperCommandsNeedTheHelperOnlyToRun)
{
    const TempDir dir;
    // The lone copy of qlq has no qlq-helper at ../libexec/qlquery relative to its own directory,
    // so only the paths that don't need the helper can succeed.
    const std::string alone = dir.File("qlq");
    std::filesystem::copy_file(BinPath("qlq"), alone);
    for (const std::string& command : kHelperCommands) {
        const auto help = RunProcess(alone, {command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out, RunProcess("qlq", {command, "--help"}).out);

        const auto option = RunProcess(alone, {command, "--bogus", "x"});
        EXPECT_EQ(option.exitCode, 2);
        EXPECT_NE(option.err.find("qlq " + command + ": 未知选项 “--bogus”"), std::string::npos) << option.err;

        // Two plain arguments pass option parsing, so qlq tries to start the helper; it must exit
        // 2, name the path it tried and write nothing to stdout.
        const auto run = RunProcess(alone, {command, dir.File("a"), dir.File("b")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("无法运行 " + dir.File("../libexec/qlquery/qlq-helper")), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Qlq, AWordBeginningWithADashIsAnOptionUntilDoubleDash)
{
    const auto option = RunProcess("qlq", {"spell", "-x"});
    EXPECT_EQ(option.exitCode, 2);
    EXPECT_NE(option.err.find("未知选项 “-x”"), std::string::npos) << option.err;
    EXPECT_NE(option.err.find("用法: qlq spell"), std::string::npos) << option.err;
    EXPECT_EQ(option.out, "");

    // The same -x placed after -- is plain text, so spell succeeds.
    const auto word = RunProcess("qlq", {"spell", "--", "-x"});
    EXPECT_EQ(word.exitCode, 0) << word.err;
    EXPECT_EQ(word.out, "X\n");
    // "-" alone is an argument.
    EXPECT_EQ(RunProcess("qlq", {"spell", "-"}).exitCode, 0);
}

// Text arguments must be UTF-8 holding only characters GBK has; a file name
// is bytes and is not judged.
TEST(Qlq, TextArgumentsThatAreNotUtf8OrGbkAreUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string gbk = "\xD6\xD0";            // 中 in GBK: not UTF-8
    const std::string latin = "\xD6\xD0\xFF";      // no encoding's text
    const std::string emoji = "\xF0\x9F\x98\x80";  // UTF-8, not in GBK
    // Each case names the argument the check rejects. The search and sql cases point at a bank
    // that does not exist, so the encoding error must come before any bank is opened.
    for (const Case& c : std::vector<Case>{
             {{"spell", "中" + std::string("\xFF")}, "参数 TEXT 不是 UTF-8 文本"},
             {{"spell", emoji}, "参数 TEXT 含有 GBK 中没有的字符"},
             {{"encrypt", latin}, "参数 TEXT 不是 UTF-8 文本"},
             {{"encrypt", "--key", gbk, "x"}, "--key 的值不是 UTF-8 文本"},
             {{"search", "--bank", "/nonexistent", gbk}, "关键字不是 UTF-8 文本"},
             {{"search", "--bank", "/nonexistent", "明月", emoji}, "关键字含有 GBK 中没有的字符"},
             {{"sql", "--bank", "/nonexistent", "select '" + gbk + "'"}, "SQL 语句不是 UTF-8 文本"},
         }) {
        const auto r = RunProcess("qlq", c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Each of these errors also prints the usage line of the command, taken from args[0].
        EXPECT_NE(r.err.find("用法: qlq " + c.args[0]), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace ql::test
