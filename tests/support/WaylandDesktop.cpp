// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/WaylandDesktop.h"

#include "tests/support/RunProcess.h"
#include "tests/support/XSession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 20s;

bool OnPath(const std::string& tool)
{
    if (tool.find('/') != std::string::npos)
        return ::access(tool.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Tail(const std::string& text, size_t lines = 6)
{
    size_t at = text.size();
    while (lines-- > 0 && at > 0) {
        const size_t nl = text.rfind('\n', at - 1);
        if (nl == std::string::npos) {
            at = 0;
            break;
        }
        at = nl;
    }
    return text.substr(at);
}

// Debian puts the portals' programs in /usr/libexec, the KDE one in the
// multiarch libexec.
std::string Libexec(const std::string& name)
{
    for (const char* dir :
         {"/usr/libexec/", "/usr/lib/x86_64-linux-gnu/libexec/", "/usr/lib/aarch64-linux-gnu/libexec/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0)
            return dir + name;
    return {};
}

}  // namespace

std::optional<WaylandDesktop::Kind> WaylandDesktop::KindFromName(const std::string& name)
{
    if (name == "sway")
        return Kind::Sway;
    if (name == "kwin")
        return Kind::KWin;
    return std::nullopt;
}

const char* WaylandDesktop::Name(Kind kind) { return kind == Kind::Sway ? "sway" : "kwin"; }

WaylandDesktop::WaylandDesktop(Kind kind, int width, int height) : kind_(kind), width_(width), height_(height)
{
    if (::geteuid() == 0) {
        Fail("the desktop would run as root (sway refuses it): run the tests through RunUnprivileged");
        return;
    }
    fs::create_directories(runtime_.File("home"));
    ok_ = kind == Kind::Sway ? StartSway() : StartKWin();
}

WaylandDesktop::~WaylandDesktop()
{
    // For a person looking into a failure: every part's output, in order.
    if (const char* dir = std::getenv("QL_WAYLAND_LOG_DIR"))
        for (size_t i = 0; i < parts_.size(); ++i)
            WriteText(std::string(dir) + "/part" + std::to_string(i) + ".log", parts_[i]->Out() + parts_[i]->Err());
    while (!parts_.empty())
        parts_.pop_back();
}

bool WaylandDesktop::Fail(const std::string& why)
{
    why_ = why;
    return false;
}

std::vector<std::string> WaylandDesktop::Env() const
{
    return {"WAYLAND_DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_.Path(), "DBUS_SESSION_BUS_ADDRESS=" + bus_,
            std::string("XDG_CURRENT_DESKTOP=") + (kind_ == Kind::Sway ? "sway" : "KDE"),
            std::string("XDG_SESSION_TYPE=wayland"), "HOME=" + runtime_.File("home"), "QT_QPA_PLATFORM=wayland",
            "SWAYSOCK=" + swaySocket_,
            // No X server to fall back to by accident.
            "DISPLAY="};
}

std::unique_ptr<ChildProcess> WaylandDesktop::Run(const std::string& program,
                                                  const std::vector<std::string>& args) const
{
    return std::make_unique<ChildProcess>(program, args, ChildProcess::Options{Env(), runtime_.Path(), -1});
}

bool WaylandDesktop::WaitForSocket(std::chrono::milliseconds timeout)
{
    // The compositor picks the first free wayland-N in its runtime directory.
    return WaitUntil(
        [&] {
            for (const auto& e : fs::directory_iterator(runtime_.Path())) {
                const std::string name = e.path().filename().string();
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos && e.is_socket()) {
                    display_ = name;
                    return true;
                }
            }
            return false;
        },
        timeout);
}

bool WaylandDesktop::StartBus(const std::vector<std::string>& extraServices)
{
    // A bus of the desktop's own: only the services written here can be
    // started on it, so no portal of another desktop is tried.
    const std::string services = runtime_.File("services");
    fs::create_directories(services);
    std::vector<std::string> all = extraServices;
    all.insert(all.end(), {"org.freedesktop.impl.portal.PermissionStore=" + Libexec("xdg-permission-store")});
    for (const std::string& s : all) {
        const std::string name = s.substr(0, s.find('='));
        WriteText(services + "/" + name + ".service",
                  "[D-BUS Service]\nName=" + name + "\nExec=" + s.substr(s.find('=') + 1) + "\n");
    }
    const std::string socket = runtime_.File("bus");
    WriteText(runtime_.File("bus.conf"),
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:path=" +
                  socket +
                  "</listen>\n"
                  "<auth>EXTERNAL</auth><servicedir>" +
                  services +
                  "</servicedir>\n"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    bus_ = "unix:path=" + socket;
    // The bus hands its environment to the services it starts, so it comes
    // after the compositor.
    parts_.push_back(Run("dbus-daemon", {"--nofork", "--config-file=" + runtime_.File("bus.conf")}));
    if (!WaitUntil([&] { return fs::exists(socket); }, kStartTimeout))
        return Fail("dbus-daemon did not start: " + parts_.back()->Err());
    return true;
}

bool WaylandDesktop::WaitForName(const std::string& name, std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&] {
            const ToolResult r =
                RunTool("dbus-send",
                        {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                        Env(), 5s);
            return r.out.find("boolean true") != std::string::npos;
        },
        timeout);
}

bool WaylandDesktop::StartPortal()
{
    const std::string portal = Libexec("xdg-desktop-portal");
    if (portal.empty())
        return Fail("xdg-desktop-portal is not installed (scripts/setup.sh --all installs it)");
    parts_.push_back(Run(portal, {"--verbose"}));
    ChildProcess& p = *parts_.back();
    if (!WaitForName("org.freedesktop.portal.Desktop", kStartTimeout))
        return Fail(portal + " did not take its name: " + Tail(p.Err()));
    return true;
}

bool WaylandDesktop::StartSway()
{
    for (const char* tool : {"sway", "swaymsg", "wtype", "grim", "pipewire", "dbus-daemon", "dbus-send"})
        if (!OnPath(tool))
            return Fail(std::string(tool) + " is not installed (scripts/setup.sh --all installs it)");
    const std::string wlr = Libexec("xdg-desktop-portal-wlr");
    if (wlr.empty())
        return Fail("xdg-desktop-portal-wlr is not installed (scripts/setup.sh --all installs it)");
    const std::string config = runtime_.File("sway.conf");
    WriteText(config, "output HEADLESS-1 resolution " + std::to_string(width_) + "x" + std::to_string(height_) +
                          " position 0 0\nfocus_follows_mouse no\n");
    parts_.push_back(std::make_unique<ChildProcess>(
        "sway", std::vector<std::string>{"-c", config},
        ChildProcess::Options{{"XDG_RUNTIME_DIR=" + runtime_.Path(), "HOME=" + runtime_.File("home"),
                               "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                               "WAYLAND_DISPLAY=", "DISPLAY=", "XDG_CURRENT_DESKTOP=sway"},
                              runtime_.Path(),
                              -1}));
    ChildProcess& sway = *parts_.back();
    if (!WaitForSocket(kStartTimeout) || !sway.Running())
        return Fail("sway -c " + config + " (WLR_BACKENDS=headless) did not start: " + Tail(sway.Err()));
    // swaymsg finds sway through SWAYSOCK, the IPC socket sway made beside the Wayland one.
    if (!WaitUntil(
            [&] {
                for (const auto& e : fs::directory_iterator(runtime_.Path()))
                    if (e.path().filename().string().rfind("sway-ipc.", 0) == 0)
                        swaySocket_ = e.path().string();
                return !swaySocket_.empty();
            },
            kStartTimeout))
        return Fail("sway made no IPC socket: " + Tail(sway.Err()));
    // A headless seat has no keyboard until a virtual one comes, and a client
    // binds its keyboard only when the seat says it has one: keys of a wtype
    // that came and went would arrive before that. One virtual keyboard
    // (a wtype that only waits) stays for the desktop's life.
    parts_.push_back(std::make_unique<ChildProcess>(
        "wtype", std::vector<std::string>{"-s", "86400000"},
        ChildProcess::Options{
            {"XDG_RUNTIME_DIR=" + runtime_.Path(), "WAYLAND_DISPLAY=" + display_}, runtime_.Path(), -1}));
    // The portal's screenshots need PipeWire running, even though grim takes them.
    if (!StartBus({}))
        return false;
    parts_.push_back(Run("pipewire", {}));
    ChildProcess& pipewire = *parts_.back();
    if (!WaitUntil([&] { return fs::exists(runtime_.File("pipewire-0")); }, kStartTimeout))
        return Fail("pipewire did not start: " + Tail(pipewire.Err()));
    parts_.push_back(Run(wlr, {}));
    ChildProcess& backend = *parts_.back();
    if (!WaitForName("org.freedesktop.impl.portal.desktop.wlr", kStartTimeout))
        return Fail(wlr + " did not take its name: " + Tail(backend.Err()));
    return StartPortal();
}

bool WaylandDesktop::StartKWin()
{
    if (!OnPath("kwin_wayland"))
        return Fail("kwin_wayland is not installed (scripts/setup.sh --all installs kwin-wayland)");
    const std::string kde = Libexec("xdg-desktop-portal-kde");
    if (kde.empty())
        return Fail("xdg-desktop-portal-kde is not installed (scripts/setup.sh --all installs it)");
    // Debian's kwin_wayland carries a file capability (cap_sys_resource)
    // that an unprivileged exec cannot be granted where the capability
    // bounding set lacks it (containers): exec then fails with EPERM. A copy
    // carries no capability and runs.
    const std::string kwin = runtime_.File("kwin_wayland");
    std::error_code ec;
    fs::copy_file("/usr/bin/kwin_wayland", kwin, ec);
    if (ec)
        return Fail("cannot copy /usr/bin/kwin_wayland: " + ec.message());
    // KWin takes its D-Bus names (kglobalaccel, ScreenShot2) on the session
    // bus it starts with, so the bus comes first. Its restricted Wayland
    // interfaces (fake input) are only for programs its desktop files name;
    // the test's key client is not one of them.
    display_ = "wayland-kwin";
    if (!StartBus({}))
        return false;
    parts_.push_back(std::make_unique<ChildProcess>(
        kwin,
        std::vector<std::string>{"--virtual", "--no-lockscreen", "--socket", display_, "--width",
                                 std::to_string(width_), "--height", std::to_string(height_)},
        ChildProcess::Options{{"XDG_RUNTIME_DIR=" + runtime_.Path(), "HOME=" + runtime_.File("home"),
                               "QT_QPA_PLATFORM=offscreen", "WAYLAND_DISPLAY=", "DISPLAY=", "XDG_CURRENT_DESKTOP=KDE",
                               "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "QT_LOGGING_RULES=kwin_scripting.debug=true",
                               "DBUS_SESSION_BUS_ADDRESS=" + bus_},
                              runtime_.Path(),
                              -1}));
    kwin_ = parts_.back().get();
    if (!WaitForSocket(kStartTimeout) || !kwin_->Running())
        return Fail(kwin + " --virtual did not start: " + Tail(kwin_->Err()));
    if (!WaitForName("org.kde.KWin", kStartTimeout) || !WaitForName("org.kde.kglobalaccel", kStartTimeout))
        return Fail(kwin + " --virtual did not take its D-Bus names: " + Tail(kwin_->Err()));
    // As on sway: one fake device for the desktop's life (see StartSway).
    if (fs::exists(BinPath("ql_kwin_keys")))
        parts_.push_back(Run(BinPath("ql_kwin_keys"), {"hold"}));
    parts_.push_back(Run(kde, {}));
    ChildProcess& backend = *parts_.back();
    if (!WaitForName("org.freedesktop.impl.portal.desktop.kde", kStartTimeout))
        return Fail(kde + " did not take its name: " + Tail(backend.Err()));
    return StartPortal();
}

std::string WaylandDesktop::ScreenshotMissing() const
{
    if (kind_ == Kind::Sway)
        return {};
    // xdg-desktop-portal-kde builds its screenshot dialog from QML even when
    // it asks nothing; without the dialog's modules it ends on every call.
    // The module comes only with plasma-workspace (the whole Plasma desktop,
    // systemd and udev with it), which these test machines leave out.
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/qt5/qml", "/usr/lib/aarch64-linux-gnu/qt5/qml"})
        if (fs::exists(std::string(dir) + "/org/kde/plasma/workspace/dialogs/qmldir"))
            return {};
    return "xdg-desktop-portal-kde's Screenshot needs the QML module org.kde.plasma.workspace.dialogs "
           "(Debian package plasma-workspace, not installed): the portal aborts on every Screenshot call";
}

ToolResult WaylandDesktop::Type(const std::string& text) const
{
    if (kind_ == Kind::Sway)
        return RunTool("wtype", {"--", text}, Env());
    return RunTool(BinPath("ql_kwin_keys"), {"type", text}, Env());
}

ToolResult WaylandDesktop::Key(const std::string& keys) const
{
    if (kind_ == Kind::KWin)
        return RunTool(BinPath("ql_kwin_keys"), {"key", keys}, Env());
    // wtype: -M mod ... -k key -m mod ...
    std::vector<std::string> args;
    std::vector<std::string> mods;
    std::istringstream parts(keys);
    std::vector<std::string> names;
    for (std::string part; std::getline(parts, part, '+');)
        names.push_back(part);
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string mod = names[i] == "super" ? "logo" : names[i];
        args.insert(args.end(), {"-M", mod});
        mods.push_back(mod);
    }
    args.insert(args.end(), {"-k", names.empty() ? keys : names.back()});
    for (const std::string& mod : mods)
        args.insert(args.end(), {"-m", mod});
    return RunTool("wtype", args, Env());
}

std::string WaylandDesktop::AppIdOf(int pid) const
{
    if (kind_ == Kind::Sway) {
        // The layout tree as JSON; each window carries its pid and app_id.
        const ToolResult tree = RunTool("swaymsg", {"-r", "-t", "get_tree"}, Env());
        const ToolResult found = RunTool("python3",
                                         {"-c",
                                          "import json,sys\n"
                                          "def walk(n):\n"
                                          "    if n.get('pid')==int(sys.argv[1]) and n.get('app_id') is not None:\n"
                                          "        print(n['app_id']); sys.exit(0)\n"
                                          "    for c in n.get('nodes',[])+n.get('floating_nodes',[]): walk(c)\n"
                                          "walk(json.load(open(sys.argv[2])))\n",
                                          std::to_string(pid), runtime_.Write("tree.json", tree.out)},
                                         {});
        return found.out.substr(0, found.out.find('\n'));
    }
    // KWin tells its windows to a script of its own, which prints to KWin's log.
    ChildProcess& kwin = *kwin_;
    const std::string marker = "qltree" + std::to_string(::time(nullptr)) + std::to_string(pid);
    const std::string script = runtime_.Write(marker + ".js", "for (const w of workspace.clientList()) print('" +
                                                                  marker + " ' + w.pid + ' ' + w.desktopFileName);\n");
    const ToolResult load = RunTool("dbus-send",
                                    {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                     "org.kde.kwin.Scripting.loadScript", "string:" + script, "string:" + marker},
                                    Env(), 5s);
    if (load.out.find("int32 ") == std::string::npos)
        return {};
    RunTool("dbus-send",
            {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"}, Env(),
            5s);
    WaitUntil([&] { return kwin.Err().find(marker) != std::string::npos; }, 3s);
    RunTool("dbus-send",
            {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript",
             "string:" + marker},
            Env(), 5s);
    std::istringstream log(kwin.Err());
    const std::string prefix = marker + " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(log, line);) {
        const size_t p = line.find(prefix);
        if (p != std::string::npos)
            return line.substr(p + prefix.size());
    }
    return {};
}

std::string WaylandDesktop::WaitForAppId(int pid, std::chrono::milliseconds timeout) const
{
    std::string id;
    WaitUntil([&] { return !(id = AppIdOf(pid)).empty(); }, timeout);
    return id;
}

std::optional<int> RunUnprivileged(int argc, char** argv)
{
    if (::geteuid() != 0)
        return std::nullopt;
    // The program must be reachable by nobody; the build tree is readable by all.
    std::vector<std::string> command{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    for (int i = 0; i < argc; ++i)
        command.push_back(i == 0 ? fs::absolute(argv[0]).string() : argv[i]);
    const std::vector<char*> args = ExecArgv(command);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp("setpriv", args.data());
        std::fprintf(stderr, "cannot run setpriv: %s\n", std::strerror(errno));
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace ql::test
