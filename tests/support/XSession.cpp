// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/XSession.h"

#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace ql::test {
namespace {

using namespace std::chrono_literals;

// True when some directory on PATH holds an executable file named tool. With PATH unset the search
// falls back to /usr/bin and /bin. An empty entry in PATH gives the path "/tool".
bool OnPath(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Splits text at newlines and drops empty lines, so xdotool's "12\n34\n" gives {"12", "34"} and
// empty output gives an empty list.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Reads the display number Xvfb writes to its -displayfd.
std::string ReadDisplay(int fd, std::chrono::milliseconds timeout)
{
    std::string got;
    // The deadline is fixed once, so the whole read takes at most timeout, however many partial
    // reads it needs.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return {};
        pollfd p{fd, POLLIN, 0};
        // A poll that fails or times out ends the wait with an empty result, which the caller
        // takes as a server that did not start.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buf[32];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // End of file means every write end is closed, as when Xvfb exits. StartServer closes its
        // own copy before reading, so this case is seen at once instead of at the timeout.
        if (n <= 0)
            return {};
        got.append(buf, static_cast<size_t>(n));
    }
    // Only the text before the first newline counts: "1\n" becomes ":1".
    return ":" + got.substr(0, got.find('\n'));
}

// twm places new windows itself instead of waiting for a click. Its default
// fonts are not on a bare Xvfb (twm then ends at once); "fixed" is built in.
constexpr char kTwmConfig[] = "RandomPlacement\nUsePPosition \"on\"\nNoTitleFocus\n"
                              "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                              "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";

}  // namespace

XSession::XSession() : XSession(Options{}) { }

// The constructor itself does not fail. Start's result goes to ok_, and a false result leaves its
// reason in why_.
XSession::XSession(const Options& options) { ok_ = Start(options); }

// The steps run in order and stop at the first failure: tools, server, window manager, tray.
// Whatever was already started is ended by the destructor.
bool XSession::Start(const Options& options)
{
    // xdotool is needed even without helpers, since StartServer checks the display through it.
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!OnPath(tool)) {
            why_ = std::string(tool) + " is not installed (scripts/setup.sh installs it)";
            return false;
        }
    if ((options.windowManager && !OnPath("twm")) || (options.tray && !OnPath("trayer"))) {
        why_ = "twm or trayer is not installed (scripts/setup.sh installs them)";
        return false;
    }
    // The server comes first: twm, trayer and every xdotool call get DISPLAY from display_, which
    // StartServer sets.
    if (!StartServer(options))
        return false;
    if (options.windowManager) {
        // The directory is a member, so the twmrc written into it stays on disk for the session's
        // life.
        configDir_ = std::make_unique<TempDir>();
        const std::string rc = configDir_->Write("twmrc", kTwmConfig);
        // LC_ALL=C: one font charset, not a warning for each missing one.
        std::vector<std::string> env = Env();
        env.push_back("LC_ALL=C");
        wm_ = std::make_unique<ChildProcess>("twm", std::vector<std::string>{"-f", rc},
                                             ChildProcess::Options{env, {}, -1});
        // twm makes its (unmapped) icon manager once it manages the screen.
        const bool managing = WaitUntil(
            [&] {
                // Ending the wait when twm has exited avoids polling the full 10 seconds. The
                // check below tells the two outcomes apart.
                return !Xdotool({"search", "--name", "^TWM Icon Manager$"}).out.empty() || !wm_->Running();
            },
            10s);
        if (!managing || !wm_->Running()) {
            why_ = "twm did not start: " + wm_->Err();
            return false;
        }
    }
    if (options.tray) {
        // trayer's panel is 100 by 24 pixels, at the bottom right of the screen.
        tray_ = std::make_unique<ChildProcess>("trayer",
                                               std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                                        "--widthtype", "pixel", "--width", "100",
                                                                        "--height", "24"},
                                               ChildProcess::Options{Env(), {}, -1});
        // The title is anchored, so only a visible window titled exactly "panel" counts.
        if (WaitForWindows("panel", 10s).empty()) {
            why_ = "trayer did not show its panel: " + tray_->Err();
            return false;
        }
    }
    return true;
}

bool XSession::StartServer(const Options& options)
{
    int fds[2];
    // O_CLOEXEC closes both ends on exec in programs started from here. The write end goes to
    // ChildProcess in its options, and Xvfb is told to write to descriptor 3.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "pipe failed";
        return false;
    }
    // -noreset: by default the server starts over each time its last client
    // leaves, and a program connecting in that moment is turned away.
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // The screen argument has the form WIDTHxHEIGHTx24, so the default options give 1024x768x24.
    // The parent's copy of the write end is closed right after, so that only Xvfb holds it.
    xvfb_ = std::make_unique<ChildProcess>(
        "Xvfb", std::vector<std::string>{"-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"},
        ChildProcess::Options{{}, {}, fds[1]});
    ::close(fds[1]);
    // Up to 20 seconds for the display number. An empty result means a timeout, a closed pipe or a
    // read error.
    display_ = ReadDisplay(fds[0], 20s);
    ::close(fds[0]);
    if (display_.empty()) {
        why_ = "Xvfb did not start: " + xvfb_->Err();
        return false;
    }
    // The server reached on that display is this one, with the screen asked for.
    const std::string size = std::to_string(options.width) + " " + std::to_string(options.height);
    // getdisplaygeometry prints the width, a space and the height. With the default options "1024
    // 768" must appear in its output.
    if (Xdotool({"getdisplaygeometry"}).out.find(size) == std::string::npos) {
        why_ = "Xvfb's display " + display_ + " cannot be reached: " + xvfb_->Err();
        return false;
    }
    return true;
}

// The helpers end first, while the server they are connected to still runs. The server gets 5
// seconds after SIGTERM before it is killed.
XSession::~XSession()
{
    tray_.reset();
    wm_.reset();
    if (xvfb_) {
        // SIGTERM lets Xvfb remove its lock file and socket.
        xvfb_->Signal(SIGTERM);
        if (!xvfb_->Wait(5s))
            xvfb_->Kill();
    }
}

ToolResult XSession::Xdotool(const std::vector<std::string>& args) const { return RunTool("xdotool", args, Env()); }

// With pid 42 and titleRegex "panel" the arguments are: search --all --onlyvisible --pid 42 --name
// ^panel$. Each result line is one window id.
std::vector<std::string> XSession::Windows(const std::string& titleRegex, std::optional<int> pid) const
{
    // --all: every condition must hold (xdotool's default is any one).
    std::vector<std::string> args{"search", "--all", "--onlyvisible"};
    if (pid) {
        args.push_back("--pid");
        args.push_back(std::to_string(*pid));
    }
    args.push_back("--name");
    args.push_back("^" + titleRegex + "$");
    return Lines(Xdotool(args).out);
}

std::vector<std::string> XSession::WaitForWindows(const std::string& titleRegex, std::chrono::milliseconds timeout,
                                                  std::optional<int> pid) const
{
    std::vector<std::string> found;
    // The assignment inside the condition keeps the last search's result, so after a timeout found
    // is empty.
    WaitUntil([&] { return !(found = Windows(titleRegex, pid)).empty(); }, timeout);
    return found;
}

bool XSession::IsVisible(const std::string& window) const
{
    // An empty --name pattern matches every visible window. The window is compared as text, so it
    // must be in the form in which xdotool prints ids.
    for (const auto& w : Lines(Xdotool({"search", "--onlyvisible", "--name", ""}).out))
        if (w == window)
            return true;
    return false;
}

std::string XSession::Title(const std::string& window) const
{
    const auto lines = Lines(Xdotool({"getwindowname", window}).out);
    // Empty when xdotool prints nothing, as for an unknown window.
    return lines.empty() ? std::string() : lines.front();
}

bool XSession::Key(const std::string& window, const std::string& keys) const
{
    // The keys are sent only once the focus change has succeeded, and --sync waits until it has
    // happened. --clearmodifiers releases any modifiers held at the time while the keys go out.
    return Xdotool({"windowfocus", "--sync", window}).exitCode == 0 &&
           Xdotool({"key", "--clearmodifiers", keys}).exitCode == 0;
}

bool XSession::Type(const std::string& window, const std::string& text) const
{
    // Typed with 20 ms between characters.
    return Xdotool({"windowfocus", "--sync", window}).exitCode == 0 &&
           Xdotool({"type", "--delay", "20", text}).exitCode == 0;
}

bool XSession::Screenshot(const std::string& pngPath) const
{
    // import captures the root window, which is the whole screen. The result is true when it exits
    // with 0.
    return RunTool("import", {"-window", "root", pngPath}, Env()).exitCode == 0;
}

}  // namespace ql::test
