// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenPic.h"

#include "app/JpegFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ql {
namespace {

using test::TempDir;

// tm_year counts from 1900 and tm_mon from 0, so (2011, 3, ...) gives tm_year 111 and tm_mon 2;
// every other field, tm_isdst included, stays zero.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(ScreenPic, NamesCarryDateAndTimeWithoutSeparators)
{
    struct Case {
        std::tm time;
        const char* name;
    };
    // Each field is zero-padded to two digits and the year to four, so 7 March 2011 at 9:05:03
    // becomes 20110307090503.
    const Case cases[] = {
        {LocalTime(2011, 3, 7, 9, 5, 3), "/app/ScreenPic/xl20110307090503.jpg"},
        {LocalTime(2024, 1, 31, 23, 59, 58), "/app/ScreenPic/xl20240131235958.jpg"},
        {LocalTime(1999, 12, 31, 0, 0, 0), "/app/ScreenPic/xl19991231000000.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenPicFileName("/app/ScreenPic", c.time), c.name);
}

TEST(ScreenPic, PortableUseKeepsThemBesideTheProgramInstalledUseInThePictures)
{
    AppPlaces portable;
    portable.programDir = "/app/";
    // The program directory's trailing slash is not doubled when ScreenPic is joined to it.
    EXPECT_EQ(ScreenPicDir(portable, "/home/u/Pictures"), "/app/ScreenPic");
    AppPlaces installed;
    installed.installed = true;
    installed.programDir = "/usr/bin/";
    // Installed use ignores programDir and puts a qlQuery folder in the pictures directory.
    EXPECT_EQ(ScreenPicDir(installed, "/home/u/Pictures"), "/home/u/Pictures/qlQuery");
    // A trailing slash on the pictures directory is not doubled either.
    EXPECT_EQ(ScreenPicDir(installed, "/home/u/Bilder/"), "/home/u/Bilder/qlQuery");
}

TEST(ScreenPic, ClockTimeIsTakenAsLocalTime)
{
    std::tm t = LocalTime(2011, 3, 7, 9, 5, 3);
    // With tm_isdst at -1, mktime decides daylight saving itself, so the trip through time_t and
    // back to local time yields the same fields.
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    EXPECT_EQ(ScreenPicFileName("/app/ScreenPic", when), "/app/ScreenPic/xl20110307090503.jpg");
}

TEST(ScreenPic, DirectoryIsCreatedOnFirstUseAndKept)
{
    TempDir dir;
    // The trailing slash makes app + "ScreenPic" a child of the temporary directory.
    const std::string app = dir.Path() + "/";
    ASSERT_FALSE(std::filesystem::exists(app + "ScreenPic"));

    const std::string pics = EnsureScreenPicDir(app + "ScreenPic");
    EXPECT_EQ(pics, app + "ScreenPic");
    EXPECT_TRUE(std::filesystem::is_directory(pics));

    // 2 x 2 pixels at 3 bytes each is 12 bytes, all mid grey.
    const RgbImage img{2, 2, std::vector<std::uint8_t>(12, 128)};
    const std::string name = ScreenPicFileName(pics, LocalTime(2011, 3, 7, 9, 5, 3));
    SaveJpegFile(img, name, 80);
    SaveJpegFile(img, name, 80);  // a second capture in the same second replaces the first
    // A directory that already exists is accepted and its path returned unchanged.
    EXPECT_EQ(EnsureScreenPicDir(pics), pics);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(pics)) {
        EXPECT_EQ(e.path().filename(), "xl20110307090503.jpg");
        ++files;
    }
    // Two saves to the same name leave a single file.
    EXPECT_EQ(files, 1);
}

TEST(ScreenPic, DirectoryThatCannotBeCreatedRaises)
{
    TempDir dir;
    // A file already named ScreenPic, and a parent that is a file.
    dir.Write("ScreenPic", "x");
    EXPECT_THROW(EnsureScreenPicDir(dir.File("ScreenPic")), FileError);
    const std::string plain = dir.Write("plain", "x");
    // A parent that is a regular file fails just as a file in the directory's place does.
    EXPECT_THROW(EnsureScreenPicDir(plain + "/ScreenPic"), FileError);
}

TEST(ScreenPic, MissingParentsAreMade)
{
    TempDir home;
    // Both Pictures and qlQuery are missing, so two levels have to be created.
    const std::string pics = home.Path() + "/Pictures/qlQuery";
    EXPECT_EQ(EnsureScreenPicDir(pics), pics);
    EXPECT_TRUE(std::filesystem::is_directory(pics));
}

}  // namespace
}  // namespace ql
