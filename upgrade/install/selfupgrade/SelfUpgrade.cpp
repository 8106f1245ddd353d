// SPDX-License-Identifier: GPL-3.0-or-later
// The self-upgrade program. The program writes it into a private directory
// of its own together with the queue file and the list of checked downloads,
// starts it as
//   Zevarodu4.exe <program path> +<restart arguments><method digit>
// and ends. It waits for the program to end, puts the downloaded ".uTMP"
// files in place, runs a downloaded setup program when the method digit is 1,
// and starts the program again with the restart arguments.
//
// Never a half-replaced installation: the moves are journalled (see
// upgrade/install/UpgradeJournal.h), so even a kill leaves each file old or new and
// the next start finishes or undoes them. When a file cannot be put in
// place, everything is put back, the downloads are removed, the reason is
// left in the state directory for the program to show, and the old program
// is started again without the restart arguments.
#include "platform/PrivateDir.h"
#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeJournal.h"
#include "upgrade/install/selfupgrade/MovePlan.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace ql;
using namespace ql::upgrade;

namespace {

std::string OwnDirectory()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : self.parent_path().string() + "/";
}

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// Lines end with CR LF; a last line without one counts too.
std::vector<std::string> QueueLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SplitSpaces(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Starts a program with the arguments and returns its process id (0 on failure).
pid_t Start(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

// Linux executables carry no "exe" suffix: a download counts as a program
// when its content is an ELF file or a script, unless its name marks it as a
// shared library.
bool IsProgram(const std::string& download, const std::string& name)
{
    if (name.ends_with(".so") || name.find(".so.") != std::string::npos)
        return false;
    std::ifstream in(download, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return (in.gcount() == 4 && std::memcmp(magic,
                                            "\x7f"
                                            "ELF",
                                            4) == 0) ||
           (in.gcount() >= 2 && magic[0] == '#' && magic[1] == '!');
}

// Waits until the program that started us has ended. The running executable
// is no longer locked against writing on Linux, so the wait follows the
// process itself: our parent, as long as it is that program, until we are
// handed to another parent.
void WaitForProgramEnd(const std::string& programPath)
{
    const pid_t parent = ::getppid();
    std::error_code ec;
    const fs::path parentExe = fs::read_symlink("/proc/" + std::to_string(parent) + "/exe", ec);
    if (ec || !fs::equivalent(parentExe, programPath, ec) || ec)
        return;
    while (::getppid() == parent)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The test hook: stops the program before the step numbered in the
// environment, for a test to kill it there.
StepHook StopAtStepFromEnvironment()
{
    const char* value = std::getenv(kStopAtStepVariable);
    if (!value || !*value)
        return {};
    const long stopAt = std::strtol(value, nullptr, 10);
    return [stopAt, count = 0L]() mutable {
        if (++count == stopAt)
            ::raise(SIGSTOP);
    };
}

// A session that ends (SIGTERM, SIGHUP) or Ctrl+C waits until the files are
// all of one version; the signal takes effect when this goes.
class TerminationDeferred {
public:
    TerminationDeferred()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~TerminationDeferred() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    TerminationDeferred(const TerminationDeferred&) = delete;
    TerminationDeferred& operator=(const TerminationDeferred&) = delete;

private:
    sigset_t old_{};
};

// The queue and the downloads list, trusted only in a directory of this
// user's own that nobody else can write into.
std::string ReadHandOverFile(const std::string& ownDir, const char* name)
{
    if (!IsPrivateDirectory(ownDir))
        return {};
    return ReadOwnFile(ownDir + name, kMaxHandOverFileBytes).value_or(std::string());
}

mode_t ModeOf(const std::string& path, bool program)
{
    if (program)
        return 0755;
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? mode_t(st.st_mode & 07777) : mode_t(0644);
}

void ReportFailure(const std::string& appDir, const InstallFailure& failure)
{
    const std::string text = failure.Report() + "\n";
    const std::optional<std::string> stateDir = StateDir();
    if (!stateDir || !ReplaceFileDurably(FailurePath(*stateDir, appDir), text, 0600)) {
        // A full state directory, for one: the restarted program is told
        // through its environment instead.
        std::cerr << text;
        ::setenv(kUpgradeReportVariable, text.c_str(), 1);
    }
}

int Usage()
{
    std::cout << "Upgrader v4.0\n\n"
                 "Puts a downloaded release of qlQuery in place and starts it again.\n"
                 "It is started by qlQuery itself; there is nothing to do by hand.\n";
    return 0;
}

// The names of the regular files of the directory that may be run.
std::set<std::string> ExecutablesIn(const std::string& dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        struct stat st { };
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0)
            names.insert(entry.path().filename().string());
    }
    return names;
}

// The moves of this upgrade, planned from what is on disk now.
MovePlan PlanFromDisk(const HandOverCommand& command, const std::vector<std::string>& queue,
                      const std::set<std::string>& downloaded)
{
    MoveFacts facts;
    facts.programPath = command.programPath;
    facts.externalSetup = command.externalSetup;
    facts.queue = queue;
    facts.executables = ExecutablesIn(DirectoryOf(command.programPath));
    for (const std::string& download : downloaded) {
        // A download some earlier, killed run left beside its target is
        // never ours: only what this upgrade listed and still finds.
        if (!Exists(download))
            continue;
        facts.ours.insert(download);
        const std::string file = FileNameOf(download);
        if (IsProgram(download, file.substr(0, file.size() - kTempSuffixLength)))
            facts.programs.insert(download);
    }
    return PlanMoves(facts);
}

std::vector<JournalEntry> JournalEntries(const MovePlan& plan)
{
    std::vector<JournalEntry> entries;
    for (const PlannedMove& move : plan.moves)
        entries.push_back({move.download, move.target, ModeOf(move.target, move.program), false});
    return entries;
}

// Puts the planned files in place under the journal; the reason when it could
// not (everything then as it was).
std::optional<InstallFailure> Install(const HandOverCommand& command, const std::vector<std::string>& queue,
                                      const std::set<std::string>& downloaded, const std::string& appDir,
                                      std::string& setupPath)
{
    TerminationDeferred deferred;
    const StepHook step = StopAtStepFromEnvironment();
    const std::optional<std::string> stateDir = StateDir();
    if (!stateDir) {
        // Without a place for the journal nothing is moved.
        const MovePlan plan = PlanFromDisk(command, queue, downloaded);
        for (const PlannedMove& move : plan.moves)
            ::unlink(move.download.c_str());
        if (plan.moves.empty())
            return std::nullopt;
        return InstallFailure{FormatText(kTextCannotWrite, StatePath(), std::strerror(EPERM)), {}};
    }
    JournalLock lock(*stateDir);
    const std::string journal = JournalPath(*stateDir, appDir);
    // A run killed before this one is finished or undone first, and what is
    // left to install is seen after it.
    RecoverUpgrade(journal, step);
    const MovePlan plan = PlanFromDisk(command, queue, downloaded);
    setupPath = plan.setupPath;
    if (plan.moves.empty())
        return std::nullopt;
    return InstallFiles(journal, JournalEntries(plan), step);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();

    const std::string ownDir = OwnDirectory();
    const std::vector<std::string> queue = QueueLines(ReadHandOverFile(ownDir, kQueueFileName));
    const std::vector<std::string> listed = QueueLines(ReadHandOverFile(ownDir, kDownloadsFileName));
    const std::set<std::string> downloaded(listed.begin(), listed.end());
    const auto removeHandOver = [&] {
        ::unlink((ownDir + kQueueFileName).c_str());
        ::unlink((ownDir + kDownloadsFileName).c_str());
    };

    const HandOverCommand command = ParseHandOverCommand(std::vector<std::string>(argv + 1, argv + argc));
    const std::string& programPath = command.programPath;
    const std::string appDir = DirectoryOf(programPath);

    if (Exists(programPath))
        WaitForProgramEnd(programPath);

    std::string setupPath;
    if (const std::optional<InstallFailure> failure = Install(command, queue, downloaded, appDir, setupPath)) {
        ReportFailure(appDir, *failure);
        removeHandOver();
        Start(programPath, {});
        return 1;
    }

    // The queue has been read: it goes before anything is started, so no
    // started program finds a stale one.
    removeHandOver();
    const std::vector<std::string> args = SplitSpaces(command.restartArgs);
    if (!setupPath.empty()) {
        const pid_t setup = Start(setupPath, args);
        int status = 0;
        if (setup > 0)
            while (::waitpid(setup, &status, 0) < 0 && errno == EINTR) { }
        ::unlink(setupPath.c_str());
    }
    Start(programPath, args);
    return 0;
}
