// The self-upgrade program. The program writes it into its temporary
// directory together with the queue file, starts it as
//   Zevarodu4.exe <program path> +<restart arguments><method digit>
// and ends. It waits for the program to end, puts the downloaded ".uTMP"
// files in place, runs a downloaded setup program when the method digit is 1,
// and starts the program again with the restart arguments.
//
// Never a half-replaced installation: every file a new one replaces is kept
// until all new files are in place. When one cannot be put in place, the ones
// already moved are put back, the downloads are removed, the reason is left in
// UpgraderFailure.txt next to this program and the old program is started
// again without the restart arguments.
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeTexts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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
using namespace ql::upgrade;

namespace {

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string OwnDirectory()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : self.parent_path().string() + "/";
}

bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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
    if (EndsWith(name, ".so") || name.find(".so.") != std::string::npos)
        return false;
    std::ifstream in(download, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return (in.gcount() == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0) ||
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

struct Move {
    std::string download;  // target + ".uTMP"
    std::string target;
    bool program = false;  // gets the run bit
    bool backedUp = false;
    bool moved = false;
    mode_t oldMode = 0;
};

// What went wrong with a file, in the language of the program's texts.
std::string Describe(int text, const std::string& path, int err)
{
    return FormatText(text, path, std::strerror(err));
}

// Puts every download in place, keeping the replaced files until all are in.
// On failure puts everything back and returns the reason.
std::optional<std::string> PutInPlace(std::vector<Move>& moves)
{
    std::optional<std::string> failure;
    for (Move& m : moves) {
        struct stat st{};
        if (::lstat(m.target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                failure = Describe(kTextCannotReplace, m.target, EISDIR);
                break;
            }
            m.oldMode = st.st_mode & 07777;
            if (::rename(m.target.c_str(), (m.target + kBackupSuffix).c_str()) != 0) {
                failure = Describe(kTextCannotSetAside, m.target, errno);
                break;
            }
            m.backedUp = true;
        }
        if (::rename(m.download.c_str(), m.target.c_str()) != 0) {
            failure = Describe(kTextCannotPutInPlace, m.target, errno);
            break;
        }
        m.moved = true;
        const mode_t mode = m.program ? 0755 : m.backedUp ? m.oldMode : 0644;
        ::chmod(m.target.c_str(), mode);
    }

    if (!failure) {
        for (const Move& m : moves)
            if (m.backedUp)
                ::unlink((m.target + kBackupSuffix).c_str());
        return std::nullopt;
    }
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        if (it->moved)
            ::rename(it->target.c_str(), it->download.c_str());
        if (it->backedUp)
            ::rename((it->target + kBackupSuffix).c_str(), it->target.c_str());
    }
    return failure;
}

int Usage()
{
    std::cout << "Upgrader v4.0\n\n"
                 "Puts a downloaded release of qlQuery in place and starts it again.\n"
                 "It is started by qlQuery itself; there is nothing to do by hand.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();

    const std::string ownDir = OwnDirectory();
    const std::string queueFile = ownDir + kQueueFileName;
    const std::vector<std::string> queue = QueueLines(ReadWhole(queueFile));

    std::string command;
    for (int i = 1; i < argc; ++i)
        command += std::string(argv[i]) + " ";
    const bool externalSetup = command.size() >= 2 && command[command.size() - 2] == '1';

    // "<program path> +<restart arguments><digit> "; " +" separates them so a
    // "+" inside a directory name does not.
    std::string programPath = command;
    std::string restartArgs;
    if (const auto plus = command.find(" +"); plus != std::string::npos) {
        programPath = command.substr(0, plus);
        const std::string rest = command.substr(plus + 2);
        restartArgs = rest.size() >= 2 ? rest.substr(0, rest.size() - 2) : std::string();
    }
    while (!programPath.empty() && programPath.back() == ' ')
        programPath.pop_back();

    const auto slash = programPath.rfind('/');
    const std::string appDir = slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
    const std::string programName = slash == std::string::npos ? programPath : programPath.substr(slash + 1);

    if (Exists(programPath))
        WaitForProgramEnd(programPath);

    bool programReplaced = Exists(programPath + kTempSuffix);

    std::vector<Move> moves;
    const auto planned = [&](const std::string& download) {
        return std::any_of(moves.begin(), moves.end(), [&](const Move& m) { return m.download == download; });
    };
    for (const std::string& line : queue) {
        const std::string download = line + kTempSuffix;
        if (Exists(download) && !planned(download))
            moves.push_back({download, line, line == programPath});
    }

    // Every other download of the application directory goes in under its own
    // name; the first program among them replaces the running one when the
    // release has no file of the program's own name.
    std::vector<std::string> downloads;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(appDir, ec))
        if (entry.is_regular_file(ec) && EndsWith(entry.path().filename().string(), kTempSuffix))
            downloads.push_back(entry.path().filename().string());
    std::sort(downloads.begin(), downloads.end());

    std::string setupPath;
    for (const std::string& file : downloads) {
        const std::string download = appDir + file;
        if (planned(download))
            continue;
        std::string name = file.substr(0, file.size() - kTempSuffixLength);
        bool program = appDir + name == programPath;
        if (!programReplaced && IsProgram(download, name)) {
            if (externalSetup)
                setupPath = appDir + name;
            else
                name = programName;
            program = true;
            programReplaced = true;
        }
        moves.push_back({download, appDir + name, program});
    }

    const std::optional<std::string> failure = PutInPlace(moves);
    if (failure) {
        for (const Move& m : moves)
            ::unlink(m.download.c_str());
        std::ofstream(ownDir + kFailureFileName, std::ios::binary | std::ios::trunc)
            << FormatText(kTextUpgradeRolledBack, *failure) << "\n";
        ::unlink(queueFile.c_str());
        Start(programPath, {});
        return 1;
    }

    // The queue has been read: it goes before anything is started, so no
    // started program finds a stale one, and an upgrade the new program
    // queues of its own is not deleted here.
    ::unlink(queueFile.c_str());
    const std::vector<std::string> args = SplitSpaces(restartArgs);
    if (!setupPath.empty()) {
        const pid_t setup = Start(setupPath, args);
        int status = 0;
        if (setup > 0)
            while (::waitpid(setup, &status, 0) < 0 && errno == EINTR) {
            }
        ::unlink(setupPath.c_str());
        Start(programPath, args);
        return 0;
    }
    Start(programPath, args);
    return 0;
}
