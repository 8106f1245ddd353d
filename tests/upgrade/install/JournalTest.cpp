// SPDX-License-Identifier: GPL-3.0-or-later
// The journal when a file cannot be put back: the application directory
// turned read-only while the files are moved.
#include "platform/PrivateDir.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeJournal.h"
#include "upgrade/install/UpgradeLauncher.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace ql::upgrade {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

class JournalRollBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.Set("XDG_STATE_HOME", dir_.Path() + "/state");
        SetCurrentLanguage(TauVevuVavividuLanguage::wlEnglish);
        fs::create_directories(app_);
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
            Write(app_ + name, std::string("old ") + name);
            Write(app_ + name + kTempSuffix, std::string("new ") + name);
            entries_.push_back({app_ + name + kTempSuffix, app_ + name, 0644, false});
        }
    }
    void TearDown() override { DetectLanguage(); }

    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

    std::string Journal() const { return JournalPath(*StateDir(), app_); }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(app_))
            out.push_back(e.path().filename().string() + "=" + ReadFile(e.path().string()));
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir_;
    test::ScopedEnv env_;
    std::string app_ = dir_.Path() + "/app/";
    std::vector<JournalEntry> entries_;
};

TEST_F(JournalRollBack, AFileThatCannotBePutBackKeepsTheJournalUntilAStartPutsItBack)
{
    // Read-only once the first file is new: the second cannot be moved, and
    // the first cannot be put back.
    std::unique_ptr<test::ReadOnlyMount> readOnly;
    const auto failure = InstallFiles(Journal(), entries_, [&] {
        if (!readOnly && ReadFile(app_ + "a.dat") == "new a.dat")
            readOnly = std::make_unique<test::ReadOnlyMount>(app_);
    });
    ASSERT_TRUE(readOnly) << "no step after the first move";
    if (!readOnly->Active())
        GTEST_SKIP() << "a read-only mount needs root";
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->reason.find(app_ + "b.dat"), std::string::npos) << failure->reason;
    EXPECT_NE(failure->unrestored.find("Cannot put back " + app_ + "a.dat"), std::string::npos) << failure->unrestored;
    // Not "kept": it is not true yet.
    EXPECT_EQ(failure->Report().find("previous version was kept"), std::string::npos) << failure->Report();
    const auto journal = ParseJournal(ReadFile(Journal()));
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->state, JournalState::RollingBack);

    // Each start tries again and says what is still missing ...
    EXPECT_EQ(RecoverInterruptedUpgrade(app_, dir_.Path() + "/"), Recovery::Unfinished);
    const auto stillMissing = TakeUpgradeFailure(app_);
    ASSERT_TRUE(stillMissing.has_value());
    EXPECT_NE(stillMissing->find("Cannot put back " + app_ + "a.dat"), std::string::npos) << *stillMissing;
    EXPECT_TRUE(fs::exists(Journal()));

    // ... until the directory can be written again: then every file is old,
    // nothing is left, and only now is the rollback told.
    readOnly->Release();
    EXPECT_EQ(RecoverInterruptedUpgrade(app_, dir_.Path() + "/"), Recovery::RolledBack);
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.dat=old a.dat", "b.dat=old b.dat", "c.dat=old c.dat"}));
    EXPECT_FALSE(fs::exists(Journal()));
    const auto told = TakeUpgradeFailure(app_);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, FormatText(kTextUpgradeRolledBack, failure->reason) + "\n");
    EXPECT_EQ(RecoverInterruptedUpgrade(app_, dir_.Path() + "/"), Recovery::Nothing);
}

TEST_F(JournalRollBack, AStartRemovesTheRecordedDownloadsAndWhatKilledWritesLeft)
{
    fs::create_directories(app_ + "data");
    Write(app_ + "data/new.dat" + kTempSuffix, "half of it");
    Write(app_ + "data/theirs.dat" + kTempSuffix, "not ours");
    RecordDownloads(app_, {app_ + "data/new.dat" + kTempSuffix});
    const std::string state = *StateDir();
    Write(Journal() + ".Ab12Cd", "qlquery upgrade journal 1\nstate prep");
    Write(state + "notes.txt", "someone else's");

    EXPECT_EQ(RecoverInterruptedUpgrade(app_, dir_.Path() + "/"), Recovery::Nothing);
    EXPECT_FALSE(fs::exists(app_ + "data/new.dat" + kTempSuffix));
    EXPECT_TRUE(fs::exists(app_ + "data/theirs.dat" + kTempSuffix));  // no upgrade of ours wrote it
    EXPECT_FALSE(fs::exists(Journal() + ".Ab12Cd"));
    EXPECT_FALSE(fs::exists(DownloadsRecordPath(state, app_)));
    EXPECT_TRUE(fs::exists(state + "notes.txt"));
}

TEST(JournalText, TheReasonOfARollbackIsKeptOnOneLine)
{
    UpgradeJournal journal{
        JournalState::RollingBack, "Cannot put in place /a: Read-only\nfile system", {{"/a.uTMP", "/a", 0755, true}}};
    const auto parsed = ParseJournal(FormatJournal(journal));
    ASSERT_TRUE(parsed.has_value());
    journal.reason = "Cannot put in place /a: Read-only file system";
    EXPECT_EQ(*parsed, journal);
    journal.reason.clear();
    EXPECT_EQ(ParseJournal(FormatJournal(journal)), journal);
}

}  // namespace
}  // namespace ql::upgrade
