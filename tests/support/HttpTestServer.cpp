// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HttpTestServer.h"

#include "tests/support/RunProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared here so that posix_spawn can hand the test process's own environment to the server.
extern char** environ;

namespace ql::test {

HttpTestServer::HttpTestServer(const std::string& root, const std::string& auth)
{
    // The server's stdout goes into this pipe, and its first line, "PORT <n>", tells the parent
    // which port it chose.
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string script = std::string(QL_TEST_SUPPORT_DIR) + "/http_test_server.py";
    const std::vector<std::string> args = {QL_PYTHON3, script, "--root", root, "--auth", auth};
    const std::vector<char*> argv = ExecArgv(args);

    // In the child, the pipe's write end becomes fd 1 and the read end is closed, so the child
    // keeps only the end it writes to.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes its write end at once. If the server exits without writing, fgets then
    // sees end of file instead of waiting on a writer that is still open.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start the test HTTP server");
    }
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {};
    // Any failure here (no stream, no line, or a line not starting "PORT <number>") kills and
    // reaps the child before throwing, so no server is left running.
    if (!out || !fgets(line, sizeof line, out) || std::sscanf(line, "PORT %d", &port_) != 1) {
        if (out)
            fclose(out);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the test HTTP server did not start");
    }
    fclose(out);
}

HttpTestServer::~HttpTestServer()
{
    // The destructor blocks until the server has exited and been reaped.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int RefusedPort()
{
    // The address has port 0, so bind lets the kernel pick a free port, and getsockname reads it
    // back. Closing the socket releases the port, leaving it bound by nothing.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

SilentListener::SilentListener()
{
    // Non-blocking, so accept in Connected returns at once when no one has connected. CLOEXEC
    // keeps the socket out of spawned children.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Each step is checked, and any failure closes the socket and throws.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd_ >= 0)
            close(fd_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener() { close(fd_); }

bool SilentListener::Connected() const
{
    // On the non-blocking socket, accept gives -1 when nothing is pending. Each call takes and
    // closes at most one connection.
    const int c = accept(fd_, nullptr, nullptr);
    if (c >= 0)
        close(c);
    return c >= 0;
}

}  // namespace ql::test
