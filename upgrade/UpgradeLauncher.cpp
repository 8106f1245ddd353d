/*
 * Writes the self-upgrade program, whose bytes are built into this program, into the temporary
 * directory, and writes next to it the queue of target paths it works through. It then starts that
 * program in a session of its own with the program path and restart arguments. Every path is the
 * temporary directory plus a fixed name with nothing between them, so `tempDir` must end with a
 * separator. The program must be written before StartUpgradeProgram, which spawns it from that
 * path and fails when it is absent. After a rolled-back upgrade, the failure text it left behind
 * is read once and then deleted.
 */
#include "upgrade/UpgradeLauncher.h"

#include "upgrade/UpgradeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <unistd.h>
#include <vector>

extern char** environ;

#if QL_SELF_UPGRADE
// Bounds of the self-upgrade program's bytes (SelfUpgradeBytes.S).
extern "C" const char ql_selfupgrade_begin[];
extern "C" const char ql_selfupgrade_end[];
#endif

namespace ql::upgrade {

namespace {

// Closes the descriptor when it goes out of scope; code that closes it by hand sets fd to -1
// first, so it is not closed a second time.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Loops over partial writes: if 10 bytes are asked for and write returns 6, the remaining 4 go in
// the next round. An interrupted call is retried; an error or a zero-byte write gives false.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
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

bool WriteUpgradeProgram(const std::string& tempDir)
{
    if (SelfUpgradeProgramBytes().empty())
        return false;
    const std::string path = tempDir + kUpgraderName;
    ::unlink(path.c_str());
    // O_EXCL fails when anything already stands at the path and O_NOFOLLOW refuses a symbolic
    // link, so the file is either freshly created or not opened at all; 0700 gives the owner the
    // run bit.
    Fd out{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)};
    if (out.fd < 0)
        return false;
    // The result of close is checked too, because a delayed write error can show up there; on any
    // failure the partial file is removed so a truncated program is never started.
    if (!WriteAll(out.fd, SelfUpgradeProgramBytes()) || ::close(out.fd) != 0) {
        out.fd = -1;
        ::unlink(path.c_str());
        return false;
    }
    out.fd = -1;
    return true;
}

void DeleteUpgradeProgram(const std::string& tempDir) { ::unlink((tempDir + kUpgraderName).c_str()); }

void WriteQueueFile(const std::string& tempDir, const TauStringList& files)
{
    std::string text;
    for (int i = 0; i < files.Count(); ++i)
        if (const std::string target = files.Value(i); !target.empty())
            text += target + "\r\n";
    if (text.empty())
        return;
    std::ofstream(tempDir + kQueueFileName, std::ios::binary | std::ios::trunc) << text;
}

bool StartUpgradeProgram(const TauUpgradePlaces& places, const std::string& arguments)
{
    // The program path stays one argument even with spaces in it; the
    // upgrader joins its arguments with spaces into the documented command text.
    const std::string program = places.tempDir + kUpgraderName;
    const std::string restart = "+" + arguments;
    // The arguments are the program path, exeName and "+" followed by `arguments`; empty arguments
    // still pass a lone "+".
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(places.exeName.c_str()),
                               const_cast<char*>(restart.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new session detaches the child from this program's session and process group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

std::optional<std::string> TakeUpgradeFailure(const std::string& tempDir)
{
    const std::string path = tempDir + kFailureFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    ::unlink(path.c_str());
    return text.str();
}

}  // namespace ql::upgrade
