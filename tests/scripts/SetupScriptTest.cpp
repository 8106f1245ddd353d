// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/setup.sh run by a user who is not root (nobody) while a package is
// missing: whether sudo is absent or refuses, the user is told what is
// missing and the command that installs it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace ql::test {
namespace {

namespace fs = std::filesystem;

// A package this machine has, reported missing: dpkg-query answers for it as
// for a removed package and asks the real dpkg-query about the others.
constexpr char kFakeDpkgQuery[] = R"(#!/bin/sh
for last; do :; done
if [ "$last" = fortunes-zh ]; then echo "deinstall ok config-files"; exit 0; fi
exec /usr/bin/dpkg-query "$@"
)";

// A user who has sudo but may not use it; the call is written down.
constexpr char kRefusingSudo[] = R"(#!/bin/sh
echo "$*" >> "${0%/bin/sudo}/sudo.log"
echo "nobody is not in the sudoers file.  This incident will be reported." >&2
exit 1
)";

void WriteProgram(const TempDir& dir, const std::string& name, const std::string& text)
{
    ::chmod(dir.Write(name, text).c_str(), 0755);
}

struct Case {
    const char* name;
    bool hasSudo;
};

class SetupScript : public ::testing::TestWithParam<Case> { };

TEST_P(SetupScript, NotRootAndUnableToInstallListsWhatIsMissingAndTheCommand)
{
    if (RunTool("sh", {"-c", "command -v setpriv"}, {}).exitCode != 0)
        GTEST_SKIP() << "setpriv is not installed";
    const TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    const std::string script = dir.File("setup.sh");
    fs::copy_file(QL_SOURCE_DIR "/scripts/setup.sh", script);
    ::chmod(script.c_str(), 0755);
    // Only what the script needs is on PATH, so no sudo of the machine's own
    // takes part.
    const std::string bin = dir.File("bin");
    fs::create_directory(bin);
    ::chmod(bin.c_str(), 0755);
    for (const std::string tool : {"id", "grep"})
        fs::create_symlink("/usr/bin/" + tool, bin + "/" + tool);
    WriteProgram(dir, "bin/dpkg-query", kFakeDpkgQuery);
    if (GetParam().hasSudo)
        WriteProgram(dir, "bin/sudo", kRefusingSudo);

    const ToolResult r = RunTool("setpriv",
                                 {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/env", "PATH=" + bin,
                                  "/bin/bash", script, "--all"},
                                 {}, std::chrono::seconds(60));
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("These Debian packages are missing: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fortunes-zh"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("    apt-get update && apt-get install --no-install-recommends "), std::string::npos) << r.err;
    const std::string sudoLog = dir.File("sudo.log");
    if (GetParam().hasSudo) {
        // sudo was asked, as before; its refusal is shown, then the way on.
        EXPECT_EQ(ReadFile(sudoLog), "apt-get update -qq\n");
        EXPECT_LT(r.err.find("not in the sudoers file"), r.err.find("These Debian packages are missing"));
    } else {
        EXPECT_FALSE(fs::exists(sudoLog));
    }
}

INSTANTIATE_TEST_SUITE_P(Users, SetupScript, ::testing::Values(Case{"SudoRefuses", true}, Case{"NoSudo", false}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace ql::test
