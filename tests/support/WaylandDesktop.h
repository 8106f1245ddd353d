// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ql::test {

// A real Wayland desktop for end-to-end tests, run by the current user (the
// compositors refuse root or lose their capabilities under it: see
// RunUnprivileged), each with a private runtime directory and a private
// session bus that carries only this desktop's portals:
//   Sway: sway on its headless backend, PipeWire, xdg-desktop-portal-wlr
//         (its screenshots are taken with grim) and xdg-desktop-portal;
//   KWin: kwin_wayland --virtual, xdg-desktop-portal-kde (Screenshot and
//         GlobalShortcuts through KWin) and xdg-desktop-portal.
// Everything started here ends with the object.
class WaylandDesktop {
public:
    enum class Kind { Sway, KWin };
    static std::optional<Kind> KindFromName(const std::string& name);
    static const char* Name(Kind kind);

    explicit WaylandDesktop(Kind kind, int width = 1024, int height = 768);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    Kind Which() const { return kind_; }
    // False when a part could not run here; Why() says which, with its command and error.
    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }

    // For programs on this desktop: WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
    // DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP, HOME, QT_QPA_PLATFORM.
    std::vector<std::string> Env() const;
    const std::string& RuntimeDir() const { return runtime_.Path(); }

    // Keys to the focused window: text typed as it is (any characters), or
    // one key with modifiers in xkb names ("Return", "ctrl+alt+q").
    // Sway through its virtual-keyboard protocol (wtype); KWin through its
    // fake-input protocol.
    ToolResult Type(const std::string& text) const;
    ToolResult Key(const std::string& keys) const;

    // Why the desktop's portal cannot take screenshots here (empty when it can).
    std::string ScreenshotMissing() const;

    // The app_id of the window of process pid (empty when it has none on screen).
    std::string AppIdOf(int pid) const;
    // Polls until the process shows a window.
    std::string WaitForAppId(int pid, std::chrono::milliseconds timeout) const;

private:
    bool StartSway();
    bool StartKWin();
    bool StartBus(const std::vector<std::string>& extraServices);
    bool StartPortal();
    bool WaitForSocket(std::chrono::milliseconds timeout);
    bool WaitForName(const std::string& name, std::chrono::milliseconds timeout) const;
    bool Fail(const std::string& why);
    std::unique_ptr<ChildProcess> Run(const std::string& program, const std::vector<std::string>& args) const;

    Kind kind_;
    int width_;
    int height_;
    TempDir runtime_;
    std::string display_;
    std::string bus_;
    std::string swaySocket_;
    std::vector<std::unique_ptr<ChildProcess>> parts_;  // stopped in reverse order
    ChildProcess* kwin_ = nullptr;
    bool ok_ = false;
    std::string why_;
};

// For a test program started by root: runs it again as "nobody" (setpriv,
// no supplementary groups) with the same arguments and environment, and
// gives its exit code; nothing when already unprivileged. Ends with the
// reason when setpriv cannot run.
std::optional<int> RunUnprivileged(int argc, char** argv);

}  // namespace ql::test
