// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ql::test {

// A program running beside the test, in a process group of its own. Its
// output goes to files read at any time. The destructor kills the whole group
// (the program and anything it started) and reaps the program, so a failing
// test leaves no process behind.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> env;  // "NAME=value", replacing or adding to the test's own
        std::string workDir;           // empty: the test's
        int passFd = -1;               // handed to the program as its fd 3
    };

    // program: a name in the build's bin folder, a path, or a name looked up in PATH.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const Options& options);
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Sends a signal to the program's whole process group.
    void Signal(int sig);

    // Waits for the program to end: its exit code, 128 + the signal that ended
    // it, or nothing on time-out. Whatever it left running in its group is
    // killed then.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();

    // Kills the group with SIGKILL and reaps the program.
    void Kill();

    std::string Out() const;
    std::string Err() const;
    // Polls until stdout contains text; false on time-out or when the program ends first.
    bool WaitForOut(const std::string& text, std::chrono::milliseconds timeout);

private:
    bool Reap(bool block);

    std::string outPath_;
    std::string errPath_;
    std::string dir_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
};

// Runs a short tool to its end with a bounded wait; the exit code (-1 on
// time-out, when the tool is killed) and its output.
struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace ql::test
