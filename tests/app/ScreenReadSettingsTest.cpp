// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenReadSettings.h"

#include "app/IniWriteError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(ScreenReadSettings, MissingFileOrSectionGivesNoRegionAndTheDefaultHotkey)
{
    TempDir dir;
    // An empty string stands for a file never written, none.ini; the other file exists but has
    // only a [Win] section.
    for (const std::string& content : {std::string(), std::string("[Win]\r\nTop=1\r\n")}) {
        const std::string file = content.empty() ? dir.File("none.ini") : dir.Write("config.ini", content);
        const ScreenReadSettings s = LoadScreenReadSettings(file);
        EXPECT_FALSE(s.region);
        EXPECT_EQ(s.hotkey, "Ctrl+Alt+Q");
    }
}

TEST(ScreenReadSettings, RegionAndHotkeyAreKeptInTheirOwnSectionBesideTheOthers)
{
    TempDir dir;
    const std::string file = dir.Write("config.ini", "[Win]\r\nTop=1\r\n");
    // A negative left value goes through the save and load unchanged.
    SaveScreenRegion(file, {-20, 30, 400, 60});
    SaveScreenReadHotkey(file, "Ctrl+Shift+F9");
    const ScreenReadSettings s = LoadScreenReadSettings(file);
    EXPECT_EQ(s.region, (ScreenRegion{-20, 30, 400, 60}));
    EXPECT_EQ(s.hotkey, "Ctrl+Shift+F9");
    // The new section is appended after the existing lines, which stay first, and is written with
    // CRLF line ends.
    EXPECT_EQ(ReadFile(file).rfind("[Win]\r\nTop=1\r\n[ScreenRead]\r\n", 0), 0u) << ReadFile(file);

    SaveScreenReadHotkey(file, "");  // the player turned the hotkey off
    // An empty hotkey is kept as empty and does not fall back to Ctrl+Alt+Q.
    EXPECT_EQ(LoadScreenReadSettings(file).hotkey, "");
}

TEST(ScreenReadSettings, WatchingIsOffUntilTurnedOnAndKeptEitherWay)
{
    TempDir dir;
    const std::string file = dir.File("config.ini");
    // The settings file does not exist yet; saving the watch flag creates it.
    EXPECT_FALSE(LoadScreenReadSettings(file).watch);
    SaveScreenReadWatch(file, true);
    EXPECT_NE(ReadFile(file).find("Watch=1"), std::string::npos) << ReadFile(file);
    EXPECT_TRUE(LoadScreenReadSettings(file).watch);
    SaveScreenReadWatch(file, false);
    EXPECT_FALSE(LoadScreenReadSettings(file).watch);
    dir.Write("config.ini", "[ScreenRead]\r\nWatch=yes\r\n");  // only 1 turns it on
    EXPECT_FALSE(LoadScreenReadSettings(file).watch);
}

TEST(ScreenReadSettings, AMalformedRegionCountsAsNone)
{
    TempDir dir;
    // A zero width, a width of "5x" and a missing RegionTop each make the whole region absent;
    // these files use LF line ends.
    for (const char* region : {"RegionLeft=0\nRegionTop=0\nRegionWidth=0\nRegionHeight=10\n",
                               "RegionLeft=0\nRegionTop=0\nRegionWidth=5x\nRegionHeight=10\n",
                               "RegionLeft=0\nRegionWidth=50\nRegionHeight=10\n"}) {
        const std::string file = dir.Write("config.ini", std::string("[ScreenRead]\n") + region);
        EXPECT_FALSE(LoadScreenReadSettings(file).region) << region;
    }
}

TEST(ScreenReadSettings, AnUnwritableFileThrows)
{
    TempDir dir;
    // The directories on the path are not created, so the write fails with IniWriteError.
    EXPECT_THROW(SaveScreenRegion(dir.File("no/such/dir/config.ini"), {0, 0, 1, 1}), IniWriteError);
}

}  // namespace
}  // namespace ql
