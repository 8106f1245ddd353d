// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ql::test {

// A private X display for end-to-end tests: Xvfb on the first free display
// number (-displayfd, so parallel runs never collide), optionally with a
// window manager (twm: minimising needs one) and a notification area
// (trayer). Everything started here ends with the object.
class XSession {
public:
    struct Options {
        int width = 1024;
        int height = 768;
        bool windowManager = false;
        bool tray = false;
    };

    explicit XSession(const Options& options);
    XSession();
    ~XSession();

    // False when Xvfb (or a helper asked for) cannot run here; Why() says why.
    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }

    const std::string& Display() const { return display_; }
    // The X server's process (benchmarks count its CPU time too); 0 when none.
    int ServerPid() const { return xvfb_ ? xvfb_->Pid() : 0; }
    // DISPLAY for the programs started on this session.
    std::vector<std::string> Env() const { return {"DISPLAY=" + display_}; }

    // xdotool on this display.
    ToolResult Xdotool(const std::vector<std::string>& args) const;

    // Visible windows whose title matches the regular expression exactly
    // (anchored here), optionally only those of one process. Polls until at
    // least one shows or the time is up.
    std::vector<std::string> WaitForWindows(const std::string& titleRegex, std::chrono::milliseconds timeout,
                                            std::optional<int> pid = std::nullopt) const;
    std::vector<std::string> Windows(const std::string& titleRegex, std::optional<int> pid = std::nullopt) const;
    bool IsVisible(const std::string& window) const;
    std::string Title(const std::string& window) const;

    // Gives the window the keyboard focus and sends it keys (xdotool names:
    // "Return", "Escape", "ctrl+F4") or types ASCII text.
    bool Key(const std::string& window, const std::string& keys) const;
    bool Type(const std::string& window, const std::string& text) const;

    // Saves the whole screen as PNG (for a person to look at).
    bool Screenshot(const std::string& pngPath) const;

private:
    bool Start(const Options& options);
    bool StartServer(const Options& options);

    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> wm_;
    std::unique_ptr<ChildProcess> tray_;
    std::string display_;
    std::unique_ptr<TempDir> configDir_;
    bool ok_ = false;
    std::string why_;
};

// Polls cond every 20 ms until it holds or the time is up; its last value.
template <class Cond>
bool WaitUntil(Cond cond, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end)
            return cond();
        struct timespec ts {
            0, 20'000'000
        };
        ::nanosleep(&ts, nullptr);
    }
    return true;
}

}  // namespace ql::test
