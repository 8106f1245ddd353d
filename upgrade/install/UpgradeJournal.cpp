// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/install/UpgradeJournal.h"

#include "platform/PrivateDir.h"
#include "platform/FileDescriptor.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ql::upgrade {

namespace {

// ParseJournal refuses text whose first line is not exactly this.
constexpr char kJournalHeader[] = "qlquery upgrade journal 1";
// Must be the last line; a journal without it is treated as cut short and refused.
constexpr char kJournalEnd[] = "end";
constexpr mode_t kJournalMode = 0600;
// A journal names a few files; anything larger is not one of ours.
constexpr size_t kMaxJournalBytes = 4 * 1024 * 1024;

struct StateName {
    JournalState state;
    const char* name;
};
// ParseJournal maps names back through this same table, so a renamed entry makes older journals
// unreadable.
constexpr StateName kStateNames[] = {
    {JournalState::Prepared, "prepared"},
    {JournalState::Committed, "committed"},
    {JournalState::RollingBack, "rolling-back"},
};

// FNV-1a: a short, stable name for an application directory.
std::string DirectoryKey(const std::string& appDir)
{
    constexpr uint64_t kOffset = 14695981039346656037ull;
    constexpr uint64_t kPrime = 1099511628211ull;
    // Every byte counts, so "/opt/app" and "/opt/app/" give different keys; the same text always
    // gives the same 16 hex digits.
    uint64_t h = kOffset;
    for (unsigned char c : appDir)
        h = (h ^ c) * kPrime;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string Backup(const JournalEntry& e) { return e.target + kBackupSuffix; }

bool Exists(const std::string& path)
{
    // lstat does not follow links, so a dangling symlink counts as existing.
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// What went wrong with a file, in the language of the program's texts.
std::string Describe(int text, const std::string& path, int err) { return FormatText(text, path, std::strerror(err)); }

std::string Parent(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

void SyncDirectoriesOf(const std::vector<JournalEntry>& entries)
{
    // The set syncs each parent directory once, however many entries share it.
    std::set<std::string> dirs;
    for (const JournalEntry& e : entries)
        dirs.insert(Parent(e.target));
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
}

bool SyncFile(const std::string& path)
{
    // O_NOFOLLOW makes a symlink fail to open, so SyncFile returns false for it.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.Valid() && ::fsync(fd.Get()) == 0;
}

// A copy of the file under the backup's name, for where no hard link can be made.
bool CopyFile(const std::string& from, const std::string& to)
{
    struct stat st { };
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    // A symlink is copied as a new link with the same target text. The buffer is one byte longer
    // than the link's size.
    if (S_ISLNK(st.st_mode)) {
        std::string link(size_t(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(from.c_str(), link.data(), link.size());
        return n >= 0 && ::symlink(link.substr(0, size_t(n)).c_str(), to.c_str()) == 0;
    }
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // O_EXCL fails if the backup name exists; KeepOldFiles removes it first.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!in.Valid() || !out.Valid())
        return false;
    // The mode is set again because open's mode is reduced by the umask. The fsync puts the backup
    // on disk before the commit.
    return CopyAll(in.Get(), out.Get()) && ::fchmod(out.Get(), st.st_mode & 07777) == 0 && ::fsync(out.Get()) == 0 &&
           out.Close();
}

// Carries out one journal. Install goes Check, then a prepared journal, backups, a committed
// journal, and RollForward. Recover resumes whatever state a journal was left in.
class Installer {
public:
    // step_ is a reference, so the hook must outlive the Installer; both callers keep theirs for
    // the whole call.
    Installer(std::string journalPath, UpgradeJournal journal, const StepHook& step)
        : path_(std::move(journalPath)), journal_(std::move(journal)), step_(step)
    { }

    std::optional<InstallFailure> Install()
    {
        // Nothing has been written yet: only the downloads are removed, and no journal exists to
        // recover.
        if (auto failure = Check())
            return InstallFailure{Abandon(*failure), {}};
        // The prepared journal goes to disk before any backup is made, so a crash from here on is
        // found and undone by RecoverUpgrade.
        if (!Write(JournalState::Prepared))
            return InstallFailure{Abandon(Describe(kTextCannotWrite, path_, errno)), {}};
        // Before the commit no target has changed: nothing can be left to put back.
        if (auto failure = KeepOldFiles()) {
            // The state is still Prepared, so RollBack only removes backups and downloads.
            RollBack();
            return InstallFailure{*failure, {}};
        }
        // After this write, recovery goes forward instead of back.
        if (!Write(JournalState::Committed)) {
            const int err = errno;
            // The state in memory is Committed, not RollingBack, so this RollBack only removes
            // files; no target has been moved yet.
            RollBack();
            return InstallFailure{Describe(kTextCannotWrite, path_, err), {}};
        }
        return RollForward();
    }

    Recovery Recover(std::string& report)
    {
        if (journal_.state == JournalState::Committed) {
            const std::optional<InstallFailure> failure = RollForward();
            if (!failure)
                return Recovery::Finished;
            report = failure->Report();
            // Rolled back with every file restored, or Unfinished with the journal kept for the
            // next start.
            return failure->unrestored.empty() ? Recovery::RolledBack : Recovery::Unfinished;
        }
        const bool restoring = journal_.state == JournalState::RollingBack;
        // Prepared journals carry no reason; a RollingBack one carries the reason RollForward
        // wrote.
        const InstallFailure failure{journal_.reason, RollBack()};
        if (!failure.unrestored.empty()) {
            report = failure.Report();
            return Recovery::Unfinished;
        }
        // Undone before anything changed, nothing to tell; a rollback that an
        // earlier run could not finish is told now that it is true.
        if (restoring)
            report = failure.Report();
        return Recovery::RolledBack;
    }

private:
    // Called before each change on disk, so a hook can count the steps or stop at one.
    void Step() const
    {
        if (step_)
            step_();
    }

    // The state changes in memory even when the write fails, and RollBack then goes by that state.
    bool Write(JournalState state)
    {
        Step();
        journal_.state = state;
        return ReplaceFileDurably(path_, FormatJournal(journal_), kJournalMode);
    }

    // What would fail later is refused before anything changes.
    std::optional<std::string> Check()
    {
        for (JournalEntry& e : journal_.entries) {
            // A line break in a path would split a line of the journal format.
            if (e.target.find('\n') != std::string::npos || e.download.find('\n') != std::string::npos)
                return Describe(kTextCannotReplace, e.target, EINVAL);
            struct stat st { };
            // lstat refuses a download that is a symlink or missing.
            if (::lstat(e.download.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return Describe(kTextCannotPutInPlace, e.target, ENOENT);
            if (::lstat(e.target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                return Describe(kTextCannotReplace, e.target, EISDIR);
            // Recorded before anything changes; RollBack uses it to tell replaced files from new
            // ones.
            e.hadOld = Exists(e.target);
        }
        return std::nullopt;
    }

    std::optional<std::string> KeepOldFiles()
    {
        for (const JournalEntry& e : journal_.entries) {
            if (e.hadOld) {
                Step();
                // A backup no journal names is a leftover of a run long gone.
                ::unlink(Backup(e).c_str());
                // A hard link costs no copy and keeps the old file whole. CopyFile is used where
                // linking fails, and errno then comes from it.
                if (::link(e.target.c_str(), Backup(e).c_str()) != 0 && !CopyFile(e.target, Backup(e)))
                    return Describe(kTextCannotSetAside, e.target, errno);
            }
            // The new file is on disk, with its mode, before its name is.
            if (::chmod(e.download.c_str(), e.mode) != 0 || !SyncFile(e.download))
                return Describe(kTextCannotPutInPlace, e.target, errno);
        }
        // The backups' names are made durable before the commit.
        SyncDirectoriesOf(journal_.entries);
        return std::nullopt;
    }

    // Moves every download that is still waiting; a failure turns into a
    // rollback with the backups.
    std::optional<InstallFailure> RollForward()
    {
        for (const JournalEntry& e : journal_.entries) {
            // After a crash, downloads already renamed are gone, so a resumed roll-forward moves
            // only those still waiting.
            if (!Exists(e.download))
                continue;  // moved before the interruption
            Step();
            // rename replaces the target in one step; the old file lives on under the backup's
            // link.
            if (::rename(e.download.c_str(), e.target.c_str()) != 0) {
                // Kept in the journal, for a rollback a later start finishes.
                journal_.reason = Describe(kTextCannotPutInPlace, e.target, errno);
                // The result is not checked: RollBack goes by the RollingBack state in memory
                // either way.
                Write(JournalState::RollingBack);
                return InstallFailure{journal_.reason, RollBack()};
            }
        }
        // Backups are removed only after every rename's directory is synced.
        SyncDirectoriesOf(journal_.entries);
        for (const JournalEntry& e : journal_.entries)
            if (e.hadOld && Exists(Backup(e))) {
                Step();
                ::unlink(Backup(e).c_str());
            }
        Finish();
        return std::nullopt;
    }

    // Returns the files not put back, one a line with why: empty when every
    // file is as it was. Until then the journal stays, in its rolling-back
    // state, and each start tries again.
    std::string RollBack()
    {
        // Before the commit no target has changed and a backup may be
        // incomplete: it is only removed. After it, the backups are whole and
        // each one replaces what was moved over it.
        const bool restore = journal_.state == JournalState::RollingBack;
        std::string unrestored;
        // Entries are undone in reverse order of installation.
        for (auto it = journal_.entries.rbegin(); it != journal_.entries.rend(); ++it) {
            const JournalEntry& e = *it;
            if (e.hadOld && Exists(Backup(e))) {
                Step();
                // A target never moved over is still the old file (the backup
                // a link to it, which rename would leave in place).
                if (!restore || Exists(e.download))
                    ::unlink(Backup(e).c_str());
                else if (::rename(Backup(e).c_str(), e.target.c_str()) != 0)
                    unrestored += Describe(kTextCannotPutBack, e.target, errno) + "\n";
            } else if (restore && !e.hadOld && !Exists(e.download) && Exists(e.target)) {
                Step();
                if (::unlink(e.target.c_str()) != 0)
                    unrestored += Describe(kTextCannotPutBack, e.target, errno) + "\n";
            }
            // Leftover downloads are removed in every case.
            if (Exists(e.download)) {
                Step();
                ::unlink(e.download.c_str());
            }
        }
        SyncDirectoriesOf(journal_.entries);
        // With files left unrestored the journal stays, so the next start tries again.
        if (unrestored.empty())
            Finish();
        return unrestored;
    }

    void Finish()
    {
        // The journal is removed last, and its directory synced so the removal lasts.
        Step();
        ::unlink(path_.c_str());
        SyncDirectory(Parent(path_));
    }

    std::string Abandon(const std::string& failure)
    {
        // Failures to unlink are ignored; the failure already reported is what is returned.
        for (const JournalEntry& e : journal_.entries)
            ::unlink(e.download.c_str());
        return failure;
    }

    std::string path_;
    UpgradeJournal journal_;
    const StepHook& step_;
};

}  // namespace

std::string InstallFailure::Report() const
{
    if (unrestored.empty())
        return FormatText(kTextUpgradeRolledBack, reason);
    std::string files = unrestored;
    // RollBack ends each line with "\n"; the final one is dropped for the text.
    while (!files.empty() && files.back() == '\n')
        files.pop_back();
    return FormatText(kTextRollBackUnfinished, reason, files);
}

std::string FormatJournal(const UpgradeJournal& journal)
{
    std::ostringstream out;
    // For example: "qlquery upgrade journal 1", "state committed", "entry 0755 1", "download
    // /a/x.uTMP", "target /a/x", "end", one per line.
    out << kJournalHeader << "\nstate ";
    for (const StateName& s : kStateNames)
        if (s.state == journal.state)
            out << s.name;
    out << "\n";
    if (!journal.reason.empty()) {
        std::string reason = journal.reason;
        // A reason stays on one line; ParseJournal reads it back with spaces in place of line
        // breaks.
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        out << "reason " << reason << "\n";
    }
    for (const JournalEntry& e : journal.entries) {
        char mode[8];
        // The mode is masked to its permission bits and written as 4 octal digits: 0755 gives
        // "0755".
        std::snprintf(mode, sizeof mode, "%04o", unsigned(e.mode & 07777));
        out << "entry " << mode << " " << (e.hadOld ? 1 : 0) << "\ndownload " << e.download << "\ntarget " << e.target
            << "\n";
    }
    out << kJournalEnd << "\n";
    return out.str();
}

std::optional<UpgradeJournal> ParseJournal(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    // rfind(..., 0) == 0 tests that the line starts with the prefix.
    if (!std::getline(in, line) || line != kJournalHeader || !std::getline(in, line) || line.rfind("state ", 0) != 0)
        return std::nullopt;
    UpgradeJournal journal;
    const std::string state = line.substr(6);
    const auto known = std::find_if(std::begin(kStateNames), std::end(kStateNames),
                                    [&](const StateName& s) { return state == s.name; });
    if (known == std::end(kStateNames))
        return std::nullopt;
    journal.state = known->state;
    bool first = true;
    while (std::getline(in, line)) {
        // A reason is accepted only on the line right after the state; std::exchange clears first
        // on the first line.
        if (std::exchange(first, false) && line.rfind("reason ", 0) == 0) {
            journal.reason = line.substr(7);
            continue;
        }
        if (line == kJournalEnd)
            return journal;
        JournalEntry e;
        unsigned mode = 0;
        int hadOld = 0;
        std::string download, target;
        // %o reads the mode as octal. Any line that is not a whole three-line entry refuses the
        // journal.
        if (std::sscanf(line.c_str(), "entry %o %d", &mode, &hadOld) != 2 || !std::getline(in, download) ||
            download.rfind("download ", 0) != 0 || !std::getline(in, target) || target.rfind("target ", 0) != 0)
            return std::nullopt;
        e.mode = mode_t(mode & 07777);
        e.hadOld = hadOld != 0;
        e.download = download.substr(9);
        e.target = target.substr(7);
        journal.entries.push_back(std::move(e));
    }
    // Reaching the end of the text without "end" means a torn write.
    return std::nullopt;  // cut short
}

std::string JournalPath(const std::string& stateDir, const std::string& appDir)
{
    // stateDir is joined as given, so it must end with "/": "/s/" gives "/s/UpgraderJournal-<16
    // hex digits>.txt".
    return stateDir + "UpgraderJournal-" + DirectoryKey(appDir) + ".txt";
}

std::string FailurePath(const std::string& stateDir, const std::string& appDir)
{
    return stateDir + "UpgraderFailure-" + DirectoryKey(appDir) + ".txt";
}

std::string DownloadsRecordPath(const std::string& stateDir, const std::string& appDir)
{
    return stateDir + "UpgraderDownloading-" + DirectoryKey(appDir) + ".txt";
}

void SweepStateTemporaries(const std::string& stateDir, const std::string& appDir)
{
    // ReplaceFileDurably writes "<file>.XXXXXX" and renames it.
    std::vector<std::string> prefixes;
    // One prefix per state file of this application directory, each with a trailing dot.
    for (const auto path : {&JournalPath, &FailurePath, &DownloadsRecordPath})
        prefixes.push_back(std::filesystem::path(path(stateDir, appDir)).filename().string() + ".");
    std::error_code ec;
    // With an error code, an unreadable directory simply yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(stateDir, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : prefixes)
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry.is_regular_file(ec))
                ::unlink(entry.path().c_str());
    }
}

std::optional<InstallFailure> InstallFiles(const std::string& journalPath, std::vector<JournalEntry> entries,
                                           const StepHook& step)
{
    // A new journal starts as Prepared with no reason.
    return Installer(journalPath, UpgradeJournal{JournalState::Prepared, {}, std::move(entries)}, step).Install();
}

Recovery RecoverUpgrade(const std::string& journalPath, const StepHook& step)
{
    std::string report;
    return RecoverUpgrade(journalPath, report, step);
}

Recovery RecoverUpgrade(const std::string& journalPath, std::string& report, const StepHook& step)
{
    struct stat st { };
    // No journal means no interrupted upgrade.
    if (::lstat(journalPath.c_str(), &st) != 0)
        return Recovery::Nothing;
    const std::optional<std::string> text = ReadOwnFile(journalPath, kMaxJournalBytes);
    const std::optional<UpgradeJournal> journal = text ? ParseJournal(*text) : std::nullopt;
    // A journal that cannot be read or parsed says nothing about what to undo, so it is removed.
    if (!journal) {
        ::unlink(journalPath.c_str());
        return Recovery::Nothing;
    }
    return Installer(journalPath, *journal, step).Recover(report);
}

JournalLock::JournalLock(const std::string& stateDir)
    : fd_(::open(stateDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // The exclusive flock on the state directory is retried when a signal interrupts it; it is
    // held until fd_ is closed.
    if (fd_.Valid())
        while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) { }
}

}  // namespace ql::upgrade
