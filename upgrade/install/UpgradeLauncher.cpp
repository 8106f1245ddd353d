// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/UpgradeLauncher.h"

#include "platform/PrivateDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeJournal.h"
#include "upgrade/install/UpgradePlaces.h"

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <unistd.h>

// posix_spawn hands this environment to the self-upgrade program, so it sees the same variables as
// this program.
extern char** environ;

#if QL_SELF_UPGRADE
// Bounds of the self-upgrade program's bytes (SelfUpgradeBytes.S).
extern "C" const char ql_selfupgrade_begin[];
// The embedded program occupies the bytes from begin up to end, so end minus begin is its length.
extern "C" const char ql_selfupgrade_end[];
#endif

namespace ql::upgrade {

namespace {

constexpr mode_t kProgramMode = 0700;
constexpr mode_t kListMode = 0600;
// A failure report is a few lines; a larger file is not one of ours.
constexpr size_t kMaxFailureBytes = 64 * 1024;

// Each line gets CR LF after it, so {"a", "b"} becomes "a\r\nb\r\n" and an empty list becomes
// empty text.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

}  // namespace

std::string_view SelfUpgradeProgramBytes()
{
#if QL_SELF_UPGRADE
    return {ql_selfupgrade_begin, size_t(ql_selfupgrade_end - ql_selfupgrade_begin)};
#else
    return {};  // left out of this build
#endif
}

bool WriteUpgradeProgram(const std::string& dir)
{
    // A build without the embedded program writes nothing and fails, so PrepareHandOver removes
    // its directory.
    if (SelfUpgradeProgramBytes().empty())
        return false;
    return WriteNewFile(dir + kUpgraderName, SelfUpgradeProgramBytes(), kProgramMode);
}

bool WriteQueueFile(const std::string& dir, const TauStringList& files)
{
    std::vector<std::string> targets;
    // Entries with an empty target are skipped; when every entry is skipped, the queue file is not
    // written and the call still succeeds.
    for (int i = 0; i < files.Count(); ++i)
        if (std::string target = files.Value(i); !target.empty())
            targets.push_back(std::move(target));
    return targets.empty() || WriteNewFile(dir + kQueueFileName, Lines(targets), kListMode);
}

bool WriteDownloadsFile(const std::string& dir, const std::vector<std::string>& downloads)
{
    return WriteNewFile(dir + kDownloadsFileName, Lines(downloads), kListMode);
}

std::optional<std::string> PrepareHandOver(const std::string& tempDir, const TauStringList& files,
                                           const std::vector<std::string>& checkedDownloads, int* error)
{
    // errno is cleared first, so a failure that sets no errno is reported as EIO rather than as
    // some earlier error.
    errno = 0;
    const std::optional<std::string> dir = MakePrivateDir(tempDir, kHandOverPrefix);
    if (!dir) {
        if (error)
            *error = errno != 0 ? errno : EIO;
        return std::nullopt;
    }
    // The parts are written in order and the first failure stops the rest; the whole directory
    // then goes, so a failed hand-over leaves nothing behind.
    if (!WriteUpgradeProgram(*dir) || !WriteQueueFile(*dir, files) || !WriteDownloadsFile(*dir, checkedDownloads)) {
        // A full directory, for one: told with its reason.
        if (error)
            *error = errno != 0 ? errno : EIO;
        RemoveHandOver(*dir);
        return std::nullopt;
    }
    return dir;
}

bool StartUpgradeProgram(const std::string& dir, const std::string& exeName, const std::string& arguments, int* error)
{
    // The program path stays one argument even with spaces in it; the
    // upgrader joins its arguments with spaces into the documented command text.
    const std::string program = dir + kUpgraderName;
    // The argument vector is program path, executable name and "+" plus the arguments. The
    // const_casts only satisfy posix_spawn's signature, and the strings outlive the call.
    const std::string restart = "+" + arguments;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(exeName.c_str()),
                               const_cast<char*>(restart.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno. The child is not waited for.
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0 && error)
        *error = rc;
    return rc == 0;
}

void RemoveHandOver(const std::string& dir)
{
    std::error_code ec;
    // The error_code overload keeps a missing or partly removable directory from throwing.
    std::filesystem::remove_all(dir, ec);
}

Recovery RecoverInterruptedUpgrade(const std::string& appDir, const std::string& tempDir)
{
    const std::optional<std::string> stateDir = ExistingStateDir();
    // A self-upgrade program at work holds the lock until its files are in place.
    std::optional<JournalLock> lock;
    if (stateDir)
        lock.emplace(*stateDir);
    std::string report;
    // Without a state directory there can be no journal, so nothing is recovered.
    const Recovery recovery = stateDir ? RecoverUpgrade(JournalPath(*stateDir, appDir), report) : Recovery::Nothing;
    // Told at this start (Loaded): what is still to be put back, or that it now is.
    if (!report.empty())
        ReplaceFileDurably(FailurePath(*stateDir, appDir), report + "\n", 0600);
    if (stateDir) {
        // The downloads of an upgrade killed while they came, wherever they lie.
        const std::string record = DownloadsRecordPath(*stateDir, appDir);
        // A missing or oversized record reads as empty text, so no line is processed.
        std::istringstream list(ReadOwnFile(record, kMaxHandOverFileBytes).value_or(""));
        for (std::string download; std::getline(list, download);) {
            // Lines writes CR LF, so the CR that getline leaves on each line is dropped.
            if (!download.empty() && download.back() == '\r')
                download.pop_back();
            // Only names ending with the temporary suffix are unlinked, so a record line naming
            // any other file deletes nothing.
            if (download.ends_with(kTempSuffix))
                ::unlink(download.c_str());
        }
        ::unlink(record.c_str());
        SweepStateTemporaries(*stateDir, appDir);
    }
    // Hand-over directories of earlier runs are handled like the record: their listed downloads
    // go, then the directory itself.
    for (const std::string& dir : FindPrivateDirs(tempDir, kHandOverPrefix)) {
        std::istringstream list(ReadOwnFile(dir + kDownloadsFileName, kMaxHandOverFileBytes).value_or(""));
        for (std::string download; std::getline(list, download);) {
            if (!download.empty() && download.back() == '\r')
                download.pop_back();
            if (download.ends_with(kTempSuffix))
                ::unlink(download.c_str());
        }
        RemoveHandOver(dir);
    }
    // This runs after the recovery, because a committed journal still needs its ".uTMP" downloads
    // to rename them into place.
    DeleteTempFiles(appDir);
    return recovery;
}

std::optional<std::string> ReadUpgradeFailure(const std::string& appDir)
{
    const std::optional<std::string> stateDir = ExistingStateDir();
    if (!stateDir)
        return std::nullopt;
    return ReadOwnFile(FailurePath(*stateDir, appDir), kMaxFailureBytes);
}

void RemoveUpgradeFailure(const std::string& appDir)
{
    if (const std::optional<std::string> stateDir = ExistingStateDir())
        ::unlink(FailurePath(*stateDir, appDir).c_str());
}

void RecordDownloads(const std::string& appDir, const std::vector<std::string>& downloads)
{
    // StateDir() is called only when there is a record to write; removing a record uses
    // ExistingStateDir().
    const std::optional<std::string> stateDir = downloads.empty() ? ExistingStateDir() : StateDir();
    if (!stateDir)
        return;
    const std::string record = DownloadsRecordPath(*stateDir, appDir);
    if (downloads.empty())
        ::unlink(record.c_str());
    else
        ReplaceFileDurably(record, Lines(downloads), kListMode);
}

std::optional<std::string> TakeUpgradeFailure(const std::string& appDir)
{
    const std::optional<std::string> stateDir = ExistingStateDir();
    if (!stateDir)
        return std::nullopt;
    const std::string path = FailurePath(*stateDir, appDir);
    // The report is unlinked even when it could not be read, for example when it is too large.
    std::optional<std::string> text = ReadOwnFile(path, kMaxFailureBytes);
    ::unlink(path.c_str());
    return text;
}

}  // namespace ql::upgrade
