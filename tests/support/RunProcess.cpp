// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProcess.h"

#include "tests/support/TempDir.h"

#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so that spawned programs get the test process's environment.
extern char** environ;

namespace ql::test {

std::string BinPath(const std::string& name) { return std::string(QL_BIN_DIR) + "/" + name; }

// Each entry points into a string of `strings`, and a null pointer is appended as exec requires.
std::vector<char*> ExecArgv(const std::vector<std::string>& strings)
{
    std::vector<char*> array;
    array.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        array.push_back(const_cast<char*>(s.c_str()));
    array.push_back(nullptr);
    return array;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& stdinText)
{
    // Output goes through files, which never block the child however much it writes.
    TempDir dir;
    // stdinText goes into a file that the child opens as fd 0, so an empty text gives an immediate
    // end of file.
    const std::string in = dir.Write("stdin", stdinText);
    const std::string out = dir.File("stdout");
    const std::string err = dir.File("stderr");

    // A name without '/' is looked up in the bin folder ("qlq" becomes BinPath("qlq")). Anything
    // containing '/' is used as given.
    const std::string path = program.find('/') == std::string::npos ? BinPath(program) : program;
    std::vector<std::string> command{path};
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<char*> argv = ExecArgv(command);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    // stdout and stderr are created fresh (0600, truncated) for each run.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // If the spawn fails, the exception leaves the function and the TempDir goes with it.
    if (rc != 0)
        throw std::runtime_error("cannot start " + path);

    int status = 0;
    // Waits with no time limit for the child to end.
    waitpid(pid, &status, 0);
    ProcessResult r;
    // A normal exit gives its status. A child killed by a signal gives 128 plus the signal number,
    // as shells report it: SIGKILL gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args)
{
    const std::string path = program.find('/') == std::string::npos ? BinPath(program) : program;
    std::vector<std::string> command{path};
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<char*> argv = ExecArgv(command);

    int master = -1;
    // The child's stdin, stdout and stderr are the pseudo-terminal. If exec fails, it ends with
    // 127.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    // If forkpty fails, the function returns an empty string and nothing has run.
    if (pid < 0)
        return {};
    std::string out;
    char buf[4096];
    ssize_t n = 0;
    // Reading goes on until read returns 0 or an error, which happens once the child has gone.
    while ((n = ::read(master, buf, sizeof buf)) > 0)  // EIO once the child has gone
        out.append(buf, static_cast<size_t>(n));
    ::close(master);
    // The child is reaped after its output has been drained; its status is not used.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

}  // namespace ql::test
