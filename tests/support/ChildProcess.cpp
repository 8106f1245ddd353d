// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildProcess.h"

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The test's own environment, which MergedEnv copies as the base for the program's environment.
extern char** environ;

namespace ql::test {
namespace {

// A name containing a slash is used as given. Otherwise the build's bin folder is tried first, and
// only if nothing exists there is the bare name left for a PATH search.
std::string Resolve(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    if (std::filesystem::exists(BinPath(program)))
        return BinPath(program);
    return program;  // posix_spawnp looks it up in PATH
}

std::vector<std::string> MergedEnv(const std::vector<std::string>& overrides)
{
    std::vector<std::string> env;
    auto nameOf = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
    // An inherited entry is dropped when any override has the same name. For example, HOME=/a from
    // the test with override HOME=/b leaves only HOME=/b, appended after the inherited entries.
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || nameOf(o) == nameOf(kv);
        if (!replaced)
            env.push_back(kv);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    // A program started here is checked for its behaviour and exit code. Under
    // the address sanitizer its exit-time leak report (from inside the GL
    // driver and the web engine, which cannot be symbolised) would turn every
    // exit code into 1, so leak checking stays with the in-process tests.
    const auto asan =
        std::find_if(env.begin(), env.end(), [&](const std::string& kv) { return nameOf(kv) == "ASAN_OPTIONS"; });
    // An existing ASAN_OPTIONS that already sets detect_leaks keeps it. One without it is
    // extended, so halt_on_error=1 becomes halt_on_error=1:detect_leaks=0.
    if (asan == env.end())
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    else if (asan->find("detect_leaks=") == std::string::npos)
        *asan += ":detect_leaks=0";
    return env;
}

std::string MakeTempDir()
{
    // mkdtemp overwrites the XXXXXX in the string's own buffer, so tmpl ends up holding the
    // created directory's name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qlq-proc-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary directory");
    return tmpl;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const Options& options)
    : dir_(MakeTempDir())
{
    // Both output files live in the private temporary directory, so removing dir_ removes them
    // too.
    outPath_ = dir_ + "/stdout";
    errPath_ = dir_ + "/stderr";
    const std::string path = Resolve(program);
    std::vector<std::string> envStrings = MergedEnv(options.env);

    std::vector<std::string> command{path};
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<char*> argv = ExecArgv(command);
    const std::vector<char*> envp = ExecArgv(envStrings);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input is /dev/null, so the program reads end-of-file instead of waiting on the
    // test's terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The fd is duplicated onto 3 in the child only; the test keeps its own copy open.
    if (options.passFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, options.passFd, 3);
    if (!options.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, options.workDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child lead a new group whose id equals its pid, which is why Signal, Reap
    // and Kill address the group as -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
    // The test may block signals; the program starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawnp(&pid_, path.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // When the constructor throws, the destructor never runs, so the directory has to be removed
    // here.
    if (rc != 0) {
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
    }
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
    : ChildProcess(program, args, Options{})
{ }

ChildProcess::~ChildProcess()
{
    Kill();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

void ChildProcess::Signal(int sig)
{
    if (!reaped_)
        ::kill(-pid_, sig);
}

bool ChildProcess::Reap(bool block)
{
    if (reaped_)
        return true;
    // Look without reaping first: while the program is a zombie its pid, and
    // so its group id, cannot be reused, so killing the group hits only what
    // it started.
    siginfo_t info{};
    // WNOWAIT leaves the program a zombie, so pid_ still names its group when that group is killed
    // below.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0)
        return false;
    // With WNOHANG and no ended child, waitid returns 0 and leaves si_pid at the zero it was
    // initialised to.
    if (info.si_pid == 0)
        return false;
    ::kill(-pid_, SIGKILL);
    // This waitpid does the real reap and collects the status after the group is gone.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // A normal exit(3) gives 3; death by SIGKILL (9) gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms until the program ends or the deadline passes. A time-out leaves the
    // program running.
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

bool ChildProcess::Running() { return !Reap(false); }

void ChildProcess::Kill()
{
    if (reaped_)
        return;
    ::kill(-pid_, SIGKILL);
    Reap(true);
}

std::string ChildProcess::Out() const { return ReadFile(outPath_); }

std::string ChildProcess::Err() const { return ReadFile(errPath_); }

bool ChildProcess::WaitForOut(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Out().find(text) != std::string::npos)
            return true;
        // Output is read once more here to catch text written between the first check and the
        // program ending or time running out.
        if (!Running() || std::chrono::steady_clock::now() >= end)
            return Out().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, std::chrono::milliseconds timeout)
{
    ChildProcess p(program, args, {env, {}, -1});
    ToolResult r;
    // On time-out the code is -1; the output is read while the program may still run, and p's
    // destructor then kills the group.
    r.exitCode = p.Wait(timeout).value_or(-1);
    r.out = p.Out();
    r.err = p.Err();
    return r;
}

}  // namespace ql::test
