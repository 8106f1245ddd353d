// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateDir.h"

#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunAsNobody;
using test::SharedStickyDir;

// lstat reports a link's own mode, not its target's. The mask keeps the permission, setuid and
// sticky bits, and a missing path gives 0, which no check here expects.
mode_t ModeOf(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The base always ends in '/'. A TMPDIR naming a path that does not exist is passed over, falling
// through to /tmp.
TEST(PrivateDir, TempBaseIsTheRuntimeDirElseTmpdirElseTmp)
{
    test::TempDir runtime, tmp;
    test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", runtime.Path());
    env.Set("TMPDIR", tmp.Path());
    EXPECT_EQ(TempBaseDir(), runtime.Path() + "/");
    env.Unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(TempBaseDir(), tmp.Path() + "/");
    env.Set("TMPDIR", tmp.File("missing"));
    EXPECT_EQ(TempBaseDir(), "/tmp/");
}

TEST(PrivateDir, MadeFreshAndPrivateAndOnlyOursAreRemoved)
{
    SharedStickyDir shared;
    // Two calls with the same prefix must give different names. shared.Path() already ends in '/',
    // since the name is appended directly.
    const auto first = MakePrivateDir(shared.Path(), "qlq-x-");
    const auto second = MakePrivateDir(shared.Path(), "qlq-x-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->rfind(shared.Path() + "qlq-x-", 0), 0u);
    EXPECT_EQ(ModeOf(*first), 0700u);
    EXPECT_TRUE(IsPrivateDirectory(*first));
    // A file inside makes the directory non-empty, so removal has to clear contents too.
    std::ofstream(*first + "inside") << "x";

    // Another user's directory, a link to a directory of ours and a file, all
    // named like ours, and a directory of ours that others may enter.
    ASSERT_EQ(RunAsNobody("mkdir -m 700 '" + shared.Path() + "qlq-x-nobody' && touch '" + shared.Path() +
                          "qlq-x-nobody/theirs'"),
              0);
    test::TempDir mine;
    std::ofstream(mine.File("keep")) << "keep";
    fs::create_directory_symlink(mine.Path(), shared.Path() + "qlq-x-linked");
    std::ofstream(shared.Path() + "qlq-x-a-file") << "file";
    fs::create_directory(shared.Path() + "qlq-x-opened");
    ::chmod((shared.Path() + "qlq-x-opened").c_str(), 0755);

    // Of the six entries carrying the prefix, only the two 0700 directories made above may go. The
    // other user's directory, the link, the plain file and the 0755 directory all stay.
    RemovePrivateDirs(shared.Path(), "qlq-x-");
    EXPECT_FALSE(fs::exists(*first));
    EXPECT_FALSE(fs::exists(*second));
    EXPECT_TRUE(fs::exists(shared.Path() + "qlq-x-nobody/theirs"));
    // The link's target must not be entered, so the file in mine survives.
    EXPECT_EQ(ReadFile(mine.File("keep")), "keep");
    EXPECT_TRUE(fs::is_symlink(shared.Path() + "qlq-x-linked"));
    EXPECT_TRUE(fs::exists(shared.Path() + "qlq-x-a-file"));
    EXPECT_TRUE(fs::exists(shared.Path() + "qlq-x-opened"));
    EXPECT_FALSE(IsPrivateDirectory(shared.Path() + "qlq-x-nobody"));
    EXPECT_FALSE(IsPrivateDirectory(shared.Path() + "qlq-x-linked"));
}

TEST(PrivateDir, StateDirIsMadePrivateAndRefusedWhenNotOurs)
{
    SharedStickyDir shared;
    test::ScopedEnv env;
    env.Set("XDG_STATE_HOME", shared.Path() + "state");
    // ExistingStateDir only looks and creates nothing. StateDir creates $XDG_STATE_HOME/qlquery/
    // with mode 0700.
    EXPECT_FALSE(ExistingStateDir().has_value());
    EXPECT_FALSE(fs::exists(shared.Path() + "state"));
    const auto dir = StateDir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, shared.Path() + "state/qlquery/");
    EXPECT_EQ(ModeOf(*dir), 0700u);

    // One of ours left open to others is closed again.
    ::chmod(dir->c_str(), 0777);
    // A directory of ours opened to 0777 is given back at the same path and set to 0700 again.
    EXPECT_EQ(StateDir(), dir);
    EXPECT_EQ(ModeOf(*dir), 0700u);
    EXPECT_EQ(ExistingStateDir(), dir);

    // Without XDG_STATE_HOME: under the home directory.
    env.Unset("XDG_STATE_HOME");
    env.Set("HOME", shared.Path() + "home");
    EXPECT_EQ(StateDir(), shared.Path() + "home/.local/state/qlquery/");

    // Planted by another user in a shared directory: a directory of theirs
    // and a link to one of ours.
    ASSERT_EQ(RunAsNobody("mkdir -m 777 '" + shared.Path() + "planted' '" + shared.Path() + "planted/qlquery' '" +
                          shared.Path() + "linked' && ln -s '" + shared.Path() + "state/qlquery' '" + shared.Path() +
                          "linked/qlquery'"),
              0);
    // In both places StateDir and ExistingStateDir refuse, whether the entry is another user's
    // directory or a link to our own.
    for (const char* place : {"planted", "linked"}) {
        SCOPED_TRACE(place);
        env.Set("XDG_STATE_HOME", shared.Path() + place);
        EXPECT_FALSE(StateDir().has_value());
        EXPECT_FALSE(ExistingStateDir().has_value());
    }
    // The refused directory keeps its mode, so StateDir does not chmod what is not ours.
    EXPECT_EQ(ModeOf(shared.Path() + "planted/qlquery"), 0777u);
}

TEST(PrivateDir, NewFilesNeverGoThroughALinkOrOverAFile)
{
    test::TempDir dir;
    const std::string victim = dir.Write("victim", "keep me");
    fs::create_symlink(victim, dir.File("link"));
    // An existing path is refused whether it is a link or a plain file, and the victim keeps its
    // contents.
    EXPECT_FALSE(WriteNewFile(dir.File("link"), "evil", 0600));
    EXPECT_FALSE(WriteNewFile(victim, "evil", 0600));
    EXPECT_EQ(ReadFile(victim), "keep me");

    ::umask(0077);
    // A umask of 0077 leaves 0700 untouched, so the mode check expects exactly the mode asked for.
    ASSERT_TRUE(WriteNewFile(dir.File("program"), "#!/bin/sh\n", 0700));
    EXPECT_EQ(ReadFile(dir.File("program")), "#!/bin/sh\n");
    EXPECT_EQ(ModeOf(dir.File("program")), 0700u);
    ::umask(0022);
}

TEST(PrivateDir, OwnFilesAreReadOnlyWhenTheyAreOurs)
{
    test::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string mine = dir.Write("mine", "ours");
    // Content comes back only for our own regular file, not a link, not writable by others, and no
    // larger than the limit. "ours" is 4 bytes, so a limit of 3 refuses it.
    EXPECT_EQ(ReadOwnFile(mine, 100), "ours");
    EXPECT_FALSE(ReadOwnFile(mine, 3).has_value());
    EXPECT_FALSE(ReadOwnFile(dir.File("missing"), 100).has_value());

    fs::create_symlink(mine, dir.File("link"));
    EXPECT_FALSE(ReadOwnFile(dir.File("link"), 100).has_value());
    const std::string open = dir.Write("open", "anyone may write");
    ::chmod(open.c_str(), 0666);
    EXPECT_FALSE(ReadOwnFile(open, 100).has_value());
    const std::string theirs = dir.Write("theirs", "theirs");
    // The assert matters because the refusal below shows something only if the owner really
    // changed to 65534.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ReadOwnFile(theirs, 100).has_value());
}

TEST(PrivateDir, TakingAFileRemovesOnlyOurOwn)
{
    test::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string mine = dir.Write("mine", "ours");
    // TakeOwnFile hands back the content and removes the file.
    EXPECT_EQ(TakeOwnFile(mine, 100), "ours");
    EXPECT_FALSE(fs::exists(mine));

    // A link to our file, another user's file, one too large: nothing read, all left.
    const std::string target = dir.Write("target", "ours");
    fs::create_symlink(target, dir.File("link"));
    const std::string theirs = dir.Write("theirs", "theirs");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const std::string large = dir.Write("large", "0123456789");
    for (const std::string& path : {dir.File("link"), theirs, large}) {
        // "large" holds 10 bytes against a limit of 5.
        EXPECT_FALSE(TakeOwnFile(path, 5).has_value()) << path;
        // symlink_status checks the link itself rather than its target, so the link has to survive
        // too.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(ReadFile(target), "ours");
}

TEST(PrivateDir, ReplacedDurablyWithNothingBeside)
{
    test::TempDir dir;
    const std::string path = dir.Write("journal", "old");
    ASSERT_TRUE(ReplaceFileDurably(path, "new", 0600));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0600u);
    // After the replace, the directory holds only the journal, so nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    // A parent that does not exist makes the replace fail.
    EXPECT_FALSE(ReplaceFileDurably(dir.File("missing/journal"), "new", 0600));
}

}  // namespace
}  // namespace ql
