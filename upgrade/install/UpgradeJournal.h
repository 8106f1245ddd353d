// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Crash-safe installation of an upgrade's files, the way a database commits.
//
// Before anything changes, a journal naming every move is written to disk.
// Each file that a new one replaces is first kept as "<target>.uOLD" (a hard
// link, or a copy where no link can be made); once all are kept the journal
// is marked committed, and every download replaces its target by one rename.
// At every instant each target is its complete old or complete new version,
// never missing. The backups and the journal go last.
//
// A run that is killed on the way leaves the journal behind; the next start
// of the program or of the self-upgrade program finishes the upgrade when it
// was committed and rolls it back when it was not, so that every file is of
// one version and nothing else is left.
//
// Plain C++ without Qt: the self-upgrade program links it too.

#include "platform/FileDescriptor.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ql::upgrade {

// One file of an upgrade.
struct JournalEntry {
    std::string download;  // the checked download, target + ".uTMP"
    std::string target;    // the file it becomes
    mode_t mode = 0644;    // of the new file
    bool hadOld = false;   // a file stood at the target and is kept until the end

    bool operator==(const JournalEntry&) const = default;
};

enum class JournalState {
    Prepared,     // backups being made; nothing replaced yet: undone by a recovery
    Committed,    // every backup made: finished by a recovery
    RollingBack,  // a move failed after the commit: undone with the backups
};

struct UpgradeJournal {
    JournalState state = JournalState::Prepared;
    // Why the files are being put back (rolling back); told once they are.
    std::string reason;
    std::vector<JournalEntry> entries;

    bool operator==(const UpgradeJournal&) const = default;
};

std::string FormatJournal(const UpgradeJournal& journal);
// Nothing for a text that is not a complete journal.
std::optional<UpgradeJournal> ParseJournal(const std::string& text);

// Where the journal and the failure report of one application directory live
// in the state directory (one of each per application directory).
std::string JournalPath(const std::string& stateDir, const std::string& appDir);
std::string FailurePath(const std::string& stateDir, const std::string& appDir);
// The downloads an upgrade of the application directory has under way, one a
// line, for the next start to remove after a kill.
std::string DownloadsRecordPath(const std::string& stateDir, const std::string& appDir);
// Removes the temporary files a write of the journal, the failure report or
// the downloads record left when the program was killed during it.
void SweepStateTemporaries(const std::string& stateDir, const std::string& appDir);

// Called before every step that changes a file (journal writes, backups,
// moves, removals); tests stop the program there.
using StepHook = std::function<void()>;

// Why an upgrade's files were not put in place, and which of them could not
// be put back yet.
struct InstallFailure {
    std::string reason;
    // One line per file not put back, with why; empty when every file is as
    // it was. The journal then stays, rolling back, for the next start.
    std::string unrestored;

    // What the user is told: "the previous version was kept" only once true.
    std::string Report() const;
};

// Puts the downloads in place as described above. On failure the downloads
// are removed and every file is put back as it was, or, where one cannot be
// (a directory made read-only meanwhile), the journal keeps what is left to
// put back.
std::optional<InstallFailure> InstallFiles(const std::string& journalPath, std::vector<JournalEntry> entries,
                                           const StepHook& step = {});

enum class Recovery {
    Nothing,
    Finished,
    RolledBack,
    Unfinished,  // files still to be put back: the journal stays for the next try
};

// Finishes or rolls back the upgrade an interrupted run left in the journal.
// A journal that cannot be read is removed without touching any file. The
// report says what the user should learn: a rollback finished now that an
// earlier run could not finish, or the files still not put back.
Recovery RecoverUpgrade(const std::string& journalPath, std::string& report, const StepHook& step = {});
Recovery RecoverUpgrade(const std::string& journalPath, const StepHook& step = {});

// Holds the state directory's lock for as long as it lives, so that an
// installation and a recovery never run at the same time.
class JournalLock {
public:
    explicit JournalLock(const std::string& stateDir);

private:
    UniqueFd fd_;
};

}  // namespace ql::upgrade
