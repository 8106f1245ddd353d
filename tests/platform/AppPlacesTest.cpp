// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppPlaces.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// An environment of the test's own making.
EnvLookup Env(std::map<std::string, std::string> vars)
{
    // The lambda owns the moved map, so each c_str() it returns stays valid as long as the lookup
    // lives. A name that is absent yields nullptr, which stands for an unset variable.
    return [vars = std::move(vars)](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// A prefix with bin/ and, when asked, the shipped data in share/qlquery/.
struct Prefix {
    TempDir dir;
    // Only when shipped is true does share/qlquery/GameData.mdb exist, with known text that the
    // copy tests compare against.
    explicit Prefix(bool shipped)
    {
        fs::create_directories(dir.File("bin"));
        if (shipped) {
            fs::create_directories(dir.File("share/qlquery"));
            dir.Write("share/qlquery/GameData.mdb", "shipped bank");
        }
    }
    // Both paths end in "/" to match the form of the directories FindAppPlaces returns.
    std::string Bin() const { return dir.File("bin") + "/"; }
    std::string Shipped() const { return dir.File("share/qlquery") + "/"; }
};

// A bank file in bin/ wins over shipped data. Both loop rounds must report portable use, with
// every file beside the program.
TEST(AppPlaces, BankBesideTheProgramMeansPortableEvenWithShippedData)
{
    for (const bool shipped : {false, true}) {
        Prefix prefix(shipped);
        prefix.dir.Write("bin/GameData.mdb", "bank");
        const AppPlaces p = FindAppPlaces(prefix.Bin(), Env({{"HOME", "/home/u"}}));
        EXPECT_FALSE(p.installed);
        EXPECT_EQ(p.BankFile(), prefix.Bin() + "GameData.mdb");
        EXPECT_EQ(p.ConfigFile(), prefix.Bin() + "config.ini");
        EXPECT_EQ(p.dataDir, prefix.Bin());
        EXPECT_EQ(PrepareUserFiles(p), prefix.Bin() + "GameData.mdb");
    }
}

// Here PrepareUserFiles still names the bank path in bin/ but creates nothing there.
TEST(AppPlaces, NeitherBankNorShippedDataIsPortableSoTheMissingBankIsReportedBesideTheProgram)
{
    Prefix prefix(false);
    const AppPlaces p = FindAppPlaces(prefix.Bin(), Env({}));
    EXPECT_FALSE(p.installed);
    EXPECT_EQ(PrepareUserFiles(p), prefix.Bin() + "GameData.mdb");
    EXPECT_FALSE(fs::exists(prefix.Bin() + "GameData.mdb"));
}

// Absolute XDG values are used with "qlquery/" appended, and a trailing slash is not doubled:
// "/data/" gives "/data/qlquery/". HOME is the fallback for each value that is unset, relative or
// empty.
TEST(AppPlaces, InstalledUseFollowsTheXdgDirectories)
{
    Prefix prefix(true);
    struct Case {
        std::map<std::string, std::string> env;
        std::string config;
        std::string bank;
    };
    const Case cases[] = {
        {{{"HOME", "/home/u"}}, "/home/u/.config/qlquery/", "/home/u/.local/share/qlquery/"},
        {{{"HOME", "/home/u/"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data/"}},
         "/cfg/qlquery/",
         "/data/qlquery/"},
        // Relative and empty values are ignored, as the XDG rules say.
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}},
         "/home/u/.config/qlquery/",
         "/home/u/.local/share/qlquery/"},
    };
    for (const Case& c : cases) {
        const AppPlaces p = FindAppPlaces(prefix.Bin(), Env(c.env));
        EXPECT_TRUE(p.installed);
        EXPECT_EQ(p.configDir, c.config);
        EXPECT_EQ(p.bankDir, c.bank);
        EXPECT_EQ(p.dataDir, prefix.Shipped());  // bin/.. resolved
        EXPECT_EQ(p.ShippedBankFile(), prefix.Shipped() + "GameData.mdb");
    }
}

// An absolute XDG value is used as it stands; a relative one such as "c" falls back to HOME plus
// the given subdirectory.
TEST(AppPlaces, UserDirFallsBackToTheHomeOnlyForAMissingOrRelativeValue)
{
    EXPECT_EQ(UserDir("XDG_CACHE_HOME", ".cache", Env({{"HOME", "/home/u"}})), "/home/u/.cache/qlquery/");
    EXPECT_EQ(UserDir("XDG_CACHE_HOME", ".cache", Env({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}})), "/c/qlquery/");
    EXPECT_EQ(UserDir("XDG_CACHE_HOME", ".cache", Env({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "c"}})),
              "/home/u/.cache/qlquery/");
    // No usable HOME: the account's home, never a relative path.
    EXPECT_EQ(UserDir("XDG_CACHE_HOME", ".cache", Env({{"HOME", "rel"}})).front(), '/');
}

// The first call copies the shipped bank into a new 0700 bank directory and creates the config
// directory. A second call after the user's bank has changed keeps that bank even though the
// shipped one changed too.
TEST(AppPlaces, FirstUseCopiesTheShippedBankWholeAndLaterUsesKeepTheUsersOwn)
{
    Prefix prefix(true);
    TempDir home;
    const AppPlaces p = FindAppPlaces(prefix.Bin(), Env({{"HOME", home.Path()}}));
    ASSERT_TRUE(p.installed);

    EXPECT_EQ(PrepareUserFiles(p), p.BankFile());
    EXPECT_EQ(ReadFile(p.BankFile()), "shipped bank");
    EXPECT_TRUE(fs::is_directory(p.configDir));
    struct stat st { };
    // Only the permission bits are compared, so the file type bits in st_mode do not matter.
    ASSERT_EQ(::stat(p.bankDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only the bank: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(p.bankDir), fs::directory_iterator()), 1);

    // Imports went into the user's bank; a new shipped bank (a package
    // upgrade) does not replace it.
    std::FILE* f = std::fopen(p.BankFile().c_str(), "w");
    std::fputs("user's bank", f);
    std::fclose(f);
    prefix.dir.Write("share/qlquery/GameData.mdb", "newer shipped bank");
    EXPECT_EQ(PrepareUserFiles(p), p.BankFile());
    EXPECT_EQ(ReadFile(p.BankFile()), "user's bank");
    EXPECT_EQ(ReadFile(p.ShippedBankFile()), "newer shipped bank");
}

// XDG_DATA_HOME names a regular file, so the bank directory cannot be made. PrepareUserFiles then
// returns the shipped bank path and leaves the file untouched.
TEST(AppPlaces, AUserBankThatCannotBeMadeFallsBackToTheShippedOne)
{
    Prefix prefix(true);
    TempDir home;
    // A file where the data directory should be: fails for root too.
    home.Write("data", "not a directory");
    const AppPlaces p = FindAppPlaces(prefix.Bin(), Env({{"HOME", home.Path()}, {"XDG_DATA_HOME", home.File("data")}}));
    EXPECT_EQ(PrepareUserFiles(p), p.ShippedBankFile());
    EXPECT_EQ(ReadFile(home.File("data")), "not a directory");
}

}  // namespace
}  // namespace ql
