// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/install/FileList.h"
#include "upgrade/install/UpgradeJournal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::upgrade {

// The self-upgrade program as built with this program.
std::string_view SelfUpgradeProgramBytes();

// One hand-over to the self-upgrade program: a directory made fresh for it
// under the temporary directory (mode 0700, mkdtemp), holding the program,
// its queue and the list of the downloads this upgrade received whole and
// checked, each file created new (O_EXCL|O_NOFOLLOW). Returns the directory
// (ending with "/"), or nothing, with nothing left behind, when any of it
// cannot be written.
std::optional<std::string> PrepareHandOver(const std::string& tempDir, const TauStringList& files,
                                           const std::vector<std::string>& checkedDownloads, int* error = nullptr);

// Parts of the hand-over, each written as a new file into the directory.
// The self-upgrade program, with its run bit.
bool WriteUpgradeProgram(const std::string& dir);
// The queue: the target of every file entry that has one, each line ending
// with CR LF. No file is written when no entry has a target.
bool WriteQueueFile(const std::string& dir, const TauStringList& files);
// The checked downloads, one path a line ending with CR LF.
bool WriteDownloadsFile(const std::string& dir, const std::vector<std::string>& downloads);

// Starts "<dir>Zevarodu4.exe <exeName> +<arguments>" in a session of its
// own, so it outlives this program. Returns false when it cannot be started.
bool StartUpgradeProgram(const std::string& dir, const std::string& exeName, const std::string& arguments,
                         int* error = nullptr);

// Removes a hand-over directory with everything in it.
void RemoveHandOver(const std::string& dir);

// At the program's start: finishes or rolls back an upgrade of the
// application directory that was interrupted while its files were moved
// (leaving its report for TakeUpgradeFailure when there is one to tell);
// removes the hand-over directories earlier upgrades of this user left in
// the temporary directory, with the downloads they name, the downloads an
// upgrade killed meanwhile recorded (RecordDownloads), the downloads left in
// the application directory (no later upgrade installs them) and what a
// killed write left in the state directory.
Recovery RecoverInterruptedUpgrade(const std::string& appDir, const std::string& tempDir);

// The reason the self-upgrade program left in the state directory when it
// had to roll back an upgrade of this application directory; the report is
// removed once read.
std::optional<std::string> TakeUpgradeFailure(const std::string& appDir);
// The same, kept until RemoveUpgradeFailure: a report is removed only once
// it has been shown.
std::optional<std::string> ReadUpgradeFailure(const std::string& appDir);
void RemoveUpgradeFailure(const std::string& appDir);

// Records the downloads of an upgrade under way in the state directory (none:
// the record goes), so that the start after a kill removes exactly those.
void RecordDownloads(const std::string& appDir, const std::vector<std::string>& downloads);

}  // namespace ql::upgrade
