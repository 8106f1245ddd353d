// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

using test::ReadFile;
using test::TempDir;

// nullopt means the key is absent, which is distinct from a present key whose value is "".
struct ReadCase {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

class IniFileRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(IniFileRead, FindsTheValue)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const IniFile ini(dir.Write("config.ini", c.content));
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.expected);
}

// These cases pin the parsing rules. Names match regardless of ASCII case, and blanks around names
// and values go while inner ones stay. A matched pair of quotes is dropped, while an unmatched
// pair stays. The first '=' splits the line, the first duplicate key wins, and ';' lines are
// comments. A key before any section belongs to no section. In a GBK name only single-byte letters
// fold, so "\xB0\x41" does not match "\xB0\x61", while the lone "k" and "K" do match.
const ReadCase kReads[] = {
    {"Plain", "[Win]\nTop=5\n", "Win", "Top", "5"},
    {"SectionAndKeyIgnoreCase", "[wIN]\ntOP=5\n", "Win", "Top", "5"},
    {"CrLfLines", "[Win]\r\nTop=5\r\nLeft=6\r\n", "Win", "Left", "6"},
    {"BlanksAroundNamesAndValue", "  [ Win ]  \n  Top  =  5 7  \n", "Win", "Top", "5 7"},
    {"QuotesAreDropped", "[G]\nCode=\"a b\"\nX='c'\nY=\"d'\n", "G", "Code", "a b"},
    {"SingleQuotes", "[G]\nX='c'\n", "G", "X", "c"},
    {"UnmatchedQuotesStay", "[G]\nY=\"d'\n", "G", "Y", "\"d'"},
    {"EmptyValueIsPresent", "[G]\nCode=\n", "G", "Code", ""},
    {"ValueMayHoldEquals", "[G]\nCode=a=b\n", "G", "Code", "a=b"},
    {"KeyInAnotherSection", "[Win]\nTop=5\n[Option]\n", "Option", "Top", std::nullopt},
    {"KeyBeforeAnySection", "Top=5\n[Win]\n", "Win", "Top", std::nullopt},
    {"MissingSection", "[Win]\nTop=5\n", "Google", "Top", std::nullopt},
    {"FirstOfDuplicateKeys", "[Win]\nTop=1\nTop=2\n", "Win", "Top", "1"},
    {"CommentIsNoKey", "[Win]\n;Top=1\nTop=2\n", "Win", "Top", "2"},
    {"NoFinalLineEnd", "[Win]\nTop=9", "Win", "Top", "9"},
    {"GbkBytesKept", "[G]\nCode=\xC0\xEE\xB0\xD7\n", "G", "Code", "\xC0\xEE\xB0\xD7"},
    // The second byte of a GBK character is not case-folded: "\xB0\x41" is not "\xB0\x61".
    {"GbkSecondByteNotFolded", "[\xB0\x41]\nk=1\n", "\xB0\x61", "k", std::nullopt},
    {"GbkSectionName", "[\xB0\x41]\nk=1\n", "\xB0\x41", "K", "1"},
};

INSTANTIATE_TEST_SUITE_P(Profile, IniFileRead, ::testing::ValuesIn(kReads),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(IniFile, MissingFileReadsNothing)
{
    TempDir dir;
    EXPECT_EQ(IniFile(dir.File("none.ini")).ReadString("Win", "Top"), std::nullopt);
}

struct WriteCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

class IniFileWrite : public ::testing::TestWithParam<WriteCase> { };

// Reading back the written value checks that the writer and the reader agree on where the key is.
TEST_P(IniFileWrite, ChangesOnlyTheKey)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    IniFile ini(dir.Write("config.ini", c.before));
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(ini.FileName()), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
}

// An existing line is rewritten as key=value in the file's own spelling, losing its blanks and
// trailing text: "  TOP = 5 ;x" becomes "TOP=1". A new key goes after the section's last line but
// before blank lines, and uses CRLF when the file does. A missing section is appended at the end,
// after a line end is added if needed.
const WriteCase kWrites[] = {
    {"UpdateInPlace", "; mine\n[Win]\nTop=5\nLeft=6\n", "Win", "Top", "16", "; mine\n[Win]\nTop=16\nLeft=6\n"},
    {"KeepsTheFileSpellingOfTheKey", "[WIN]\n  TOP = 5 ;x\nLeft=6\n", "Win", "Top", "1", "[WIN]\nTOP=1\nLeft=6\n"},
    {"KeepsCrLf", "[Win]\r\nTop=5\r\nLeft=6\r\n", "Win", "Top", "7", "[Win]\r\nTop=7\r\nLeft=6\r\n"},
    {"AddToEndOfSection", "[Win]\nTop=5\n\n[Option]\nX=1\n", "Win", "Left", "3",
     "[Win]\nTop=5\nLeft=3\n\n[Option]\nX=1\n"},
    {"AddToEmptySection", "[Win]\n[Option]\n", "Win", "Top", "0", "[Win]\nTop=0\n[Option]\n"},
    {"AddToLastSectionWithoutLineEnd", "[Win]\nTop=5", "Win", "Left", "3", "[Win]\nTop=5\nLeft=3\n"},
    {"AddToLastSectionCrLf", "[Win]\r\nTop=5\r\n", "win", "Left", "3", "[Win]\r\nTop=5\r\nLeft=3\r\n"},
    {"AddSectionAtEnd", "[Win]\nTop=5\n", "Google", "Code", "", "[Win]\nTop=5\n[Google]\nCode=\n"},
    {"AddSectionAfterUnterminatedLine", "# notes", "Win", "Top", "1", "# notes\n[Win]\nTop=1\n"},
    {"EmptyFile", "", "Win", "Top", "0", "[Win]\nTop=0\n"},
    {"CommentsAndUnknownKeysStay", "[Win]\n;c1\nOther=x\nTop=1\n  ; c2 \n[Zed]\nq=\xC0\xEE\n", "Win", "Top", "2",
     "[Win]\n;c1\nOther=x\nTop=2\n  ; c2 \n[Zed]\nq=\xC0\xEE\n"},
    {"GbkValue", "[G]\nCode=a\n", "G", "Code", "\xC0\xEE\xB0\xD7", "[G]\nCode=\xC0\xEE\xB0\xD7\n"},
    // A lone CR ends no line: the new key must not be glued to the last one.
    {"AddAfterLastLineEndingInCr", "[Win]\nY\r", "Win", "Top", "1", "[Win]\nY\r\nTop=1\n"},
};

INSTANTIATE_TEST_SUITE_P(Profile, IniFileWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& p) { return std::string(p.param.name); });

// The file does not exist at first. The three writes build it in order, and afterwards the
// directory holds only config.ini.
TEST(IniFile, WriteCreatesTheFileAndLeavesNoTemporaryFiles)
{
    TempDir dir;
    IniFile ini(dir.File("config.ini"));
    ASSERT_TRUE(ini.WriteString("Win", "Top", "0"));
    ASSERT_TRUE(ini.WriteString("Win", "Left", "0"));
    ASSERT_TRUE(ini.WriteString("Option", "SearchType", "2"));
    EXPECT_EQ(ReadFile(ini.FileName()), "[Win]\nTop=0\nLeft=0\n[Option]\nSearchType=2\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The write goes through the link to real.ini. The link stays a link, and the target keeps its
// 0640 mode.
TEST(IniFile, WriteKeepsPermissionsAndFollowsALink)
{
    TempDir dir;
    const std::string real = dir.Write("real.ini", "[Win]\nTop=1\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const std::string link = dir.File("config.ini");
    std::filesystem::create_symlink(real, link);

    IniFile ini(link);
    ASSERT_TRUE(ini.WriteString("Win", "Top", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[Win]\nTop=2\n");
    struct stat st { };
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Links to the settings file: written through only where the user made them.
class IniFileLink : public ::testing::Test {
protected:
    // lchown to another user needs root, and the cases need a "nobody" account; GTEST_SKIP in
    // SetUp skips the test body.
    void SetUp() override
    {
        const passwd* pw = ::getpwnam("nobody");
        if (::geteuid() != 0 || !pw)
            GTEST_SKIP() << "needs root to give files to nobody";
        nobody_ = pw->pw_uid;
        nogroup_ = pw->pw_gid;
    }

    void GiveToNobody(const std::string& path) const
    {
        // lchown changes the owner of the path itself, so on a link it changes the link and not
        // its target.
        ASSERT_EQ(::lchown(path.c_str(), nobody_, nogroup_), 0) << path;
    }

    TempDir dir_;
    uid_t nobody_ = 0;
    gid_t nogroup_ = 0;
};

// The running user here is root. Writes go through only for links and targets owned by that user.
// A refusal leaves the target unchanged and puts the reason, naming the foreign link where one is
// found, in LinkRefusal.
TEST_F(IniFileLink, OnlyTheUsersOwnLinksToTheUsersOwnFilesAreWrittenThrough)
{
    const std::string original = "[Win]\nTop=1\n";
    const std::string written = "[Win]\nTop=2\n";
    struct Case {
        const char* name;
        // Builds the links in dir and returns the file config.ini leads to.
        std::function<std::string(const std::string&)> make;
        bool followed;
        const char* why;
    };
    const auto link = [](const std::string& target, const std::string& name) {
        EXPECT_EQ(::symlink(target.c_str(), name.c_str()), 0) << name;
    };
    const Case cases[] = {
        {"own link to own file",
         [&](const std::string& d) {
             link("real.ini", d + "/config.ini");  // relative, as dotfile managers make them
             return d + "/real.ini";
         },
         true, ""},
        {"own chain of own links",
         [&](const std::string& d) {
             link(d + "/middle", d + "/config.ini");
             link("real.ini", d + "/middle");
             return d + "/real.ini";
         },
         true, ""},
        {"another user's link",
         [&](const std::string& d) {
             link(d + "/real.ini", d + "/config.ini");
             GiveToNobody(d + "/config.ini");
             return d + "/real.ini";
         },
         false, "it is a symbolic link that belongs to another user"},
        {"own link to another user's file",
         [&](const std::string& d) {
             link(d + "/real.ini", d + "/config.ini");
             GiveToNobody(d + "/real.ini");
             return d + "/real.ini";
         },
         false, "which belongs to another user"},
        {"own link through another user's link",
         [&](const std::string& d) {
             link(d + "/middle", d + "/config.ini");
             link(d + "/real.ini", d + "/middle");
             GiveToNobody(d + "/middle");
             return d + "/real.ini";
         },
         false, "/middle, which belongs to another user"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh directory so that links from one case cannot affect the next.
        TempDir dir;
        const std::string real = dir.Write("real.ini", original);
        ASSERT_EQ(c.make(dir.Path()), real);
        const std::string config = dir.File("config.ini");
        IniFile ini(config);
        EXPECT_EQ(ini.WriteString("Win", "Top", "2"), c.followed) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(config)) << c.name;  // a link stays a link
        EXPECT_EQ(ReadFile(real), c.followed ? written : original) << c.name;
        // For followed cases why is "", and find("") always returns 0, so the next line is the
        // real check that LinkRefusal is empty.
        EXPECT_NE(ini.LinkRefusal().find(c.why), std::string::npos) << c.name << ": " << ini.LinkRefusal();
        EXPECT_EQ(ini.LinkRefusal().empty(), c.followed) << c.name;
    }
}

TEST_F(IniFileLink, DanglingAndLoopingLinksAreRefusedAndCreateNothing)
{
    const std::string config = dir_.File("config.ini");
    ASSERT_EQ(::symlink(dir_.File("nowhere.ini").c_str(), config.c_str()), 0);
    IniFile dangling(config);
    EXPECT_FALSE(dangling.WriteString("Win", "Top", "2"));
    EXPECT_NE(dangling.LinkRefusal().find("does not exist"), std::string::npos) << dangling.LinkRefusal();
    // A refused dangling link must not create its target.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("nowhere.ini")));

    // loop.a and loop.b point at each other, so resolving either never ends in a file.
    ASSERT_EQ(::symlink("loop.b", dir_.File("loop.a").c_str()), 0);
    ASSERT_EQ(::symlink("loop.a", dir_.File("loop.b").c_str()), 0);
    IniFile loop(dir_.File("loop.a"));
    EXPECT_FALSE(loop.WriteString("Win", "Top", "2"));
    EXPECT_NE(loop.LinkRefusal().find("loop"), std::string::npos) << loop.LinkRefusal();
}

// As nobody: what counts is the user running the program, not root.
TEST_F(IniFileLink, AsAnotherUserItsOwnLinksAreFollowedAndOthersNot)
{
    // The helper is copied where nobody may run it, whatever holds the build.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    const std::string helper = dir_.File("ql_ini_write_helper");
    // Copying into dir_, which was made 0755, lets nobody traverse to the helper and run it.
    std::filesystem::copy_file(test::BinPath("ql_ini_write_helper"), helper);
    ASSERT_EQ(::chmod(helper.c_str(), 0755), 0);
    const std::string home = dir_.File("home");
    std::filesystem::create_directory(home);
    GiveToNobody(home);
    const std::string real = dir_.Write("home/real.ini", "[Win]\nTop=1\n");
    GiveToNobody(real);
    ASSERT_EQ(::symlink("real.ini", (home + "/own.ini").c_str()), 0);
    GiveToNobody(home + "/own.ini");
    // This link is owned by root, as the process creating it here is root, but it sits in nobody's
    // directory.
    ASSERT_EQ(::symlink("real.ini", (home + "/planted.ini").c_str()), 0);  // root's link in nobody's directory

    const auto asNobody = [&](const std::string& file) {
        // setpriv sets the real and effective ids to nobody and nogroup and drops supplementary
        // groups, so the helper's checks see nobody as the running user.
        return test::RunProcess("/usr/bin/setpriv",
                                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", helper, file});
    };
    const auto planted = asNobody(home + "/planted.ini");
    // The helper exits with 1 and prints the refusal reason; the target keeps Top=1.
    EXPECT_EQ(planted.exitCode, 1) << planted.err;
    EXPECT_EQ(planted.out, "refused: it is a symbolic link that belongs to another user\n");
    EXPECT_EQ(ReadFile(real), "[Win]\nTop=1\n");

    const auto own = asNobody(home + "/own.ini");
    EXPECT_EQ(own.exitCode, 0) << own.out << own.err;
    EXPECT_EQ(ReadFile(real), "[Win]\nTop=7\n");
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/own.ini"));
    struct stat st { };
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The write through nobody's own link leaves the file owned by nobody.
    EXPECT_EQ(st.st_uid, nobody_);  // still nobody's file
}

TEST(IniFile, UnwritableLocationsFailAndChangeNothing)
{
    TempDir dir;
    // A parent that is a regular file blocks the write even for root.
    const std::string notADir = dir.Write("file", "x");
    // The parent path is a regular file, so the write fails even as root and must set errno.
    IniFile underFile(notADir + "/config.ini");
    errno = 0;
    EXPECT_FALSE(underFile.WriteString("Win", "Top", "1"));
    EXPECT_NE(errno, 0);

    // So does a directory where the file should be.
    std::filesystem::create_directory(dir.File("config.ini"));
    IniFile isDir(dir.File("config.ini"));
    EXPECT_FALSE(isDir.WriteString("Win", "Top", "1"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("config.ini")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("config.ini")));
    EXPECT_EQ(ReadFile(notADir), "x");
}

// No temporary file can be made beside the file: it is written in place.
void ExpectWrittenInPlace(const std::string& file, const std::string& dir)
{
    // After both writes the directory must still hold just the one file.
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("Win", "Top", "2")) << std::strerror(errno);
    ASSERT_TRUE(ini.WriteString("Google", "Code", "abc"));
    EXPECT_EQ(ReadFile(file), "; kept\n[Win]\nTop=2\n[Google]\nCode=abc\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(IniFile, WritableFileInAReadOnlyDirectoryIsWrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may create files in any directory; "
                        "WritableFileWithALongNameIsWrittenInPlace covers the fallback";
    TempDir dir;
    const std::string sub = dir.File("app");
    std::filesystem::create_directory(sub);
    const std::string file = dir.Write("app/config.ini", "; kept\n[Win]\nTop=1\n");
    // The directory becomes 0555, so no file can be created beside config.ini, but the file itself
    // stays writable. ASSERT failures in the helper return only from the helper, so the chmod back
    // to 0755 still runs and the directory can be removed.
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    ExpectWrittenInPlace(file, sub);
    ::chmod(sub.c_str(), 0755);
}

TEST(IniFile, WritableFileWithALongNameIsWrittenInPlace)
{
    // A name of 250 bytes is allowed, the temporary name beside it is not
    // (ENAMETOOLONG), which stops root as much as anyone.
    TempDir dir;
    // 246 'c' characters plus ".ini" make a 250-byte name.
    const std::string file = dir.Write(std::string(246, 'c') + ".ini", "; kept\n[Win]\nTop=1\n");
    ExpectWrittenInPlace(file, dir.Path());
}

TEST(IniFile, LineBreaksInNamesOrValuesAreRefused)
{
    TempDir dir;
    IniFile ini(dir.Write("config.ini", "[Win]\nTop=1\n"));
    // Each write is refused: a line break in a value or key, a ']' in a section, an '=' in a key,
    // or an empty key. The file must stay exactly as it was, so no "[Evil]" line can be injected.
    EXPECT_FALSE(ini.WriteString("Win", "Top", "1\n[Evil]"));
    EXPECT_FALSE(ini.WriteString("Win", "To\rp", "1"));
    EXPECT_FALSE(ini.WriteString("W]in", "Top", "1"));
    EXPECT_FALSE(ini.WriteString("Win", "T=op", "1"));
    EXPECT_FALSE(ini.WriteString("Win", "", "1"));
    EXPECT_EQ(ReadFile(ini.FileName()), "[Win]\nTop=1\n");
}

}  // namespace
}  // namespace ql
