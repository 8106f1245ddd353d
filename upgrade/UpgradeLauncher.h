#pragma once

#include "upgrade/UpdateInfo.h"
#include "upgrade/UpgradePlaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace ql::upgrade {

// The self-upgrade program as built with this program.
std::string_view SelfUpgradeProgramBytes();

// Writes the self-upgrade program into the temporary directory with its run
// bit. Whatever stood under its name is removed first, so a file planted
// there is never started in its place. Returns false when it cannot be written.
bool WriteUpgradeProgram(const std::string& tempDir);
// Removes the self-upgrade program an earlier upgrade left behind.
void DeleteUpgradeProgram(const std::string& tempDir);

// Writes the queue: the target of every file entry that has one, each line
// ending with CR LF. No file is written when no entry has a target.
void WriteQueueFile(const std::string& tempDir, const TauStringList& files);

// Starts "<tempDir>Zevarodu4.exe <exeName> +<arguments>" in a session of its
// own, so it outlives this program. Returns false when it cannot be started.
bool StartUpgradeProgram(const TauUpgradePlaces& places, const std::string& arguments);

// The reason the self-upgrade program left when it had to roll an upgrade
// back; the file is removed once read.
std::optional<std::string> TakeUpgradeFailure(const std::string& tempDir);

}  // namespace ql::upgrade
