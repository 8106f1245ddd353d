// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's session bus, connected on a thread of its own while the
// window is being built. Qt connects to it the first time something asks,
// and the asking thread waits: the menu bar does at once (whether the
// desktop shows application menus itself), then the tray icon. Without a
// session bus (a bare X server) the D-Bus library first looks along PATH
// for a program to start one, some ten milliseconds of the window's start;
// with one, the handshake is still a few round trips. Started early, the
// connection is there (or known to be missing) by the time they ask.

#include <thread>

namespace ql::qt {

class SessionBusWarmUp {
public:
    // Starts connecting; the QApplication must exist and outlive this.
    SessionBusWarmUp();
    // Waits for the attempt to end.
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace ql::qt
