// SPDX-License-Identifier: GPL-3.0-or-later
// debian/ and the tree: the package's version is the one CMake builds, and
// every file debian/copyright names is there to be covered.
#include "platform/BuildInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace ql::test {
namespace {

namespace fs = std::filesystem;

const std::string kSource = QL_SOURCE_DIR;

TEST(DebianSource, ChangelogVersionIsTheProgramsVersion)
{
    const std::string changelog = ReadFile(kSource + "/debian/changelog");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"(^qlquery \(([^)]+)\) [a-z-]+; urgency=)")))
        << changelog.substr(0, 200);
    // A native package: the version is the release itself, no Debian revision.
    EXPECT_EQ(m[1].str(), std::string(ProgramVersion));
}

// The Files patterns of a machine-readable copyright file.
std::vector<std::string> CopyrightPatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    std::istringstream in(text);
    bool inFiles = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Files:", 0) == 0) {
            inFiles = true;
            line = line.substr(6);
        } else if (!inFiles || line.empty() || (line[0] != ' ' && line[0] != '\t')) {
            inFiles = false;
            continue;
        }
        std::istringstream words(line);
        for (std::string word; words >> word;)
            patterns.push_back(word);
    }
    return patterns;
}

TEST(DebianSource, EveryFileTheCopyrightNamesIsInTheTree)
{
    const std::vector<std::string> patterns = CopyrightPatterns(ReadFile(kSource + "/debian/copyright"));
    ASSERT_GE(patterns.size(), 4u);
    EXPECT_EQ(patterns.front(), "*");
    for (const std::string& pattern : patterns) {
        if (pattern == "*")
            continue;
        EXPECT_EQ(pattern.find_first_of("*?"), std::string::npos) << pattern << ": name the file itself";
        EXPECT_TRUE(fs::is_regular_file(kSource + "/" + pattern)) << pattern;
    }
}

}  // namespace
}  // namespace ql::test
