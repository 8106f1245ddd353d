// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/FileDigest.h"
#include "upgrade/install/UpgradePlaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace ql::upgrade {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// A home directory of its own for the user-directory variables.
class Places : public ::testing::Test {
protected:
    // Each run gets its own home directory, so the user-directory variables resolve only from
    // files written here. The three variables are saved and then unset, so XDG_CONFIG_HOME and
    // XDG_DATA_HOME fall back to defaults under the new HOME. The place directories each get a
    // trailing slash.
    void SetUp() override
    {
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(var);
            // The value is saved as an optional so TearDown can tell a variable that was unset
            // apart from one that was set to an empty string.
            saved_.push_back({var, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(var);
        }
        setenv("HOME", home_.Path().c_str(), 1);
        fs::create_directories(home_.Path() + "/.config");
        // The file has one entry relative to $HOME and one absolute entry. It lists no documents
        // directory, so %mydocuments% is expected to use the default home + "Documents".
        home_.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                              "XDG_PICTURES_DIR=\"/srv/pictures\"\n");
        // The trailing slash matters because expansion appends the rest of the path directly:
        // "%CURRENT%sub\\a.dll" becomes appDir + "sub/a.dll".
        places_.appDir = app_.Path() + "/";
        places_.exeName = places_.appDir + "qlquery";
        places_.tempDir = tmp_.Path() + "/";
    }
    void TearDown() override
    {
        // Variables that were unset before the test are unset again rather than left with an empty
        // value.
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    test::TempDir home_, app_, tmp_;
    TauUpgradePlaces places_;
};

// Variable names match in any letter case, backslashes become slashes, and every occurrence is
// replaced. A path with no variable is joined to appDir only when absolute is true, while a path
// starting with "/" stays as written.
TEST_F(Places, VariablesExpandToTheirDirectories)
{
    const std::string home = home_.Path() + "/";
    const std::string app = places_.appDir;
    const struct {
        const char* path;
        bool absolute;
        std::string expected;
    } cases[] = {
        {"%CURRENT%sub\\a.dll", true, app + "sub/a.dll"},
        {"%appdata%Upd\\list.dat", true, home + ".local/share/Upd/list.dat"},
        {"%Desktop%\\qlQuery.desktop", true, home + "Schreibtisch/qlQuery.desktop"},
        {"%mydocuments%notes.txt", true, home + "Documents/notes.txt"},
        {"%mypictures%a.png", true, "/srv/pictures/a.png"},
        {"%temp%x.dat", true, places_.tempDir + "x.dat"},
        {"%system%libq.so", true, "/usr/lib/libq.so"},
        {"%programfiles%ql\\ql.dat", true, "/opt/ql/ql.dat"},
        {"%help%q.html", true, "/usr/share/doc/q.html"},
        {"%current%a%current%b", true, app + "a" + app + "b"},
        {"sub\\x.dat", true, app + "sub/x.dat"},
        {"sub\\x.dat", false, "sub/x.dat"},
        {"/var/lib/x.dat", true, "/var/lib/x.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPathVariables(c.path, c.absolute, places_), c.expected) << c.path;

    // A set XDG_DATA_HOME takes precedence over HOME/.local/share for %APPDATA%. TearDown restores
    // the variable afterwards.
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(ExpandPathVariables("%APPDATA%q", true, places_), "/data/home/q");
}

// ContainedTarget folds "." and ".." and returns nullopt when the result climbs above the place
// the path started in. For example, app + "../evil.sh" leaves appDir, but "/usr/share/../lib"
// stays inside /usr.
TEST_F(Places, TargetsMayNotClimbOutOfEveryPlace)
{
    const std::string app = places_.appDir;
    const std::string home = home_.Path() + "/";
    const struct {
        std::string target;
        std::optional<std::string> expected;
    } cases[] = {
        {app + "sub/../a.dll", app + "a.dll"},
        {app + "./b/./c.dat", app + "b/c.dat"},
        {app + "../evil.sh", std::nullopt},
        {app + "sub/../../../etc/passwd", std::nullopt},
        {home + ".local/share/../../.bashrc", std::nullopt},
        {home + ".local/share/x/../y", home + ".local/share/y"},
        {"/usr/share/../lib/libq.so", "/usr/lib/libq.so"},
        {"/var/lib/x.dat", "/var/lib/x.dat"},  // written out in full, not climbed to
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainedTarget(c.target, places_), c.expected) << c.target;
}

// Only direct children whose name ends in ".uTMP" are deleted. A match in a subdirectory, or
// ".uTMP" in the middle of a name, is kept.
TEST_F(Places, DeleteTempFilesRemovesOnlyDownloadsOfTheDirectory)
{
    app_.Write("a.dll.uTMP", "x");
    app_.Write("b.dll", "x");
    fs::create_directories(app_.File("sub"));
    app_.Write("sub/c.dll.uTMP", "x");
    app_.Write("d.uTMP.txt", "x");
    DeleteTempFiles(places_.appDir);
    EXPECT_FALSE(fs::exists(app_.File("a.dll.uTMP")));
    EXPECT_TRUE(fs::exists(app_.File("b.dll")));
    EXPECT_TRUE(fs::exists(app_.File("sub/c.dll.uTMP")));
    EXPECT_TRUE(fs::exists(app_.File("d.uTMP.txt")));
}

TEST(FileSha256, DigestOfTheBytes)
{
    test::TempDir dir;
    // The digest is compared as lowercase hex. A file that cannot be read gives an empty string,
    // not an exception.
    EXPECT_EQ(FileSha256(dir.Write("abc", "abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FileSha256(dir.Write("empty", "")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(FileSha256(dir.File("missing")), "");
}

}  // namespace
}  // namespace ql::upgrade
