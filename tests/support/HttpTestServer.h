// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>

namespace ql::test {

// The Python test server (tests/support/http_test_server.py) on 127.0.0.1 and
// a free port, serving files of `root`; stopped when the object goes.
class HttpTestServer {
public:
    explicit HttpTestServer(const std::string& root, const std::string& auth = "user:secret");
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (path starts with '/').
    std::string Url(const std::string& path) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on (bound, then released).
int RefusedPort();

// A TCP port on 127.0.0.1 that takes connections and only notes whether
// anyone came: a stand-in for any other local service.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }
    // Whether a connection is waiting (taken and closed here).
    bool Connected() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace ql::test
