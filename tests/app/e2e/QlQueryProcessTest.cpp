// SPDX-License-Identifier: GPL-3.0-or-later
// The built qlquery started as a process on a private X server (Xvfb, with
// twm and trayer where minimising and the tray are needed), driven from
// outside with xdotool. Each test installs its own copy of the program in a
// temporary directory, since the program keeps its files beside itself, and
// gives it its own runtime directory, so the single-instance lock and socket
// are the test's alone. Boxes are listed by the program in QLQUERY_BOX_LOG
// and answered here with the keyboard.
#include "platform/IniFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JpegHeader.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SharedTestData.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

namespace ql::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main window's title as an xdotool pattern.
const std::string kMainTitle = MainWindowTitlePattern();
// Start-up includes the web engine's first steps on a loaded machine.
constexpr auto kStartTimeout = 60s;

class QlQueryProcessTest : public ::testing::Test {
protected:
    // A copy of the program in dir, with the sample bank unless left out.
    static std::string Install(const TempDir& dir, bool withBank = true)
    {
        const std::string exe = dir.File("qlquery");
        fs::copy_file(BinPath("qlquery"), exe);
        fs::permissions(exe, fs::perms::owner_all);
        // Portable use: the web engine's plugin lies beside the program.
        fs::copy_file(BinPath("qlquery-web.so"), dir.File("qlquery-web.so"));
        if (withBank)
            fs::copy_file(BinPath("GameData.mdb"), dir.File("GameData.mdb"));
        return exe;
    }

    std::unique_ptr<ChildProcess> Start(const XSession& x, const std::string& exe,
                                        const std::string& startPage = "about:blank",
                                        const std::vector<std::string>& moreEnv = {},
                                        const std::vector<std::string>& args = {}) const
    {
        std::vector<std::string> env = x.Env();
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        env.insert(env.end(),
                   {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime_.Path(), "QLQUERY_BOX_LOG=" + BoxLogPath(),
                    "QLQUERY_START_PAGE=" + startPage, "QLQUERY_SEARCH_URL=http://127.0.0.1:9/?q=%s",
                    "QLQUERY_HOME_PAGE=http://127.0.0.1:9/", "QLQUERY_UPDATE_URL=file:///nonexistent/qnlr/update.inf"});
        return std::make_unique<ChildProcess>(exe, args, ChildProcess::Options{env, {}, -1});
    }

    std::string BoxLogPath() const { return logs_.File("boxes.log"); }

    // The boxes shown so far: "icon<TAB>caption<TAB>text" each.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> lines;
        std::istringstream in(fs::exists(BoxLogPath()) ? ReadFile(BoxLogPath()) : std::string());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The program's main window once it is on screen (empty when it is not).
    static std::string WaitForMainWindow(const XSession& x, ChildProcess& p)
    {
        const auto found = x.WaitForWindows(kMainTitle, kStartTimeout, p.Pid());
        return found.empty() ? std::string() : found.front();
    }

    // Waits for the box with that caption, checks whether it asks to stay on
    // top of other windows, and presses Enter on it.
    static void AnswerBox(const XSession& x, ChildProcess& p, const std::string& caption, bool onTop)
    {
        const auto boxes = x.WaitForWindows(caption, kStartTimeout, p.Pid());
        ASSERT_EQ(boxes.size(), 1u) << caption << "\n" << p.Err();
        const ToolResult state = RunTool("xprop", {"-id", boxes[0], "_NET_WM_STATE"}, x.Env());
        EXPECT_EQ(state.out.find("_NET_WM_STATE_ABOVE") != std::string::npos, onTop) << state.out;
        ASSERT_TRUE(x.Key(boxes[0], "Return"));
    }

    static std::string ReadIni(const std::string& path, const char* section, const char* key)
    {
        return IniFile(path).ReadString(section, key).value_or("<missing>");
    }

    TempDir runtime_;
    TempDir logs_;
};

TEST_F(QlQueryProcessTest, SecondCopyIsRefusedWithItsBoxAndAKilledFirstCopyMakesWay)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    auto first = Start(x, exe);
    const std::string window = WaitForMainWindow(x, *first);
    ASSERT_FALSE(window.empty()) << first->Err();

    // From the same directory, and from another one without a bank: the box,
    // exit 0, nothing touched beside the second copy.
    TempDir elsewhere;
    for (const std::string& second : {exe, Install(elsewhere, false)}) {
        auto copy = Start(x, second);
        AnswerBox(x, *copy, "Quenlorvire", true);
        EXPECT_EQ(copy->Wait(20s), 0) << second << "\n" << copy->Err();
        EXPECT_TRUE(x.Windows(kMainTitle, copy->Pid()).empty());
    }
    EXPECT_EQ(Boxes(), (std::vector<std::string>(2, "information\tQuenlorvire\t程序已经在运行!")));
    EXPECT_FALSE(fs::exists(elsewhere.File("config.ini")));
    EXPECT_FALSE(fs::exists(elsewhere.File("GameData.mdb")));

    // The first copy goes on as before.
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(x.IsVisible(window));
    EXPECT_EQ(x.Windows(kMainTitle, first->Pid()), std::vector<std::string>{window});

    // Killed outright it leaves its lock and socket file behind; the next
    // copy starts normally all the same.
    first->Signal(SIGKILL);
    ASSERT_EQ(first->Wait(10s), 128 + SIGKILL);
    auto next = Start(x, exe);
    EXPECT_FALSE(WaitForMainWindow(x, *next).empty()) << next->Err();
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(next->Running());
}

// A desktop shortcut bound to qlquery --read-screen when the program is not
// running: it starts, with no box; its window's class is the one the
// desktop entry names for docks (StartupWMClass).
TEST_F(QlQueryProcessTest, ReadScreenWithNoCopyRunningStartsTheProgram)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    app.Write("config.ini", "[ScreenRead]\r\nRegionLeft=0\r\nRegionTop=0\r\nRegionWidth=200\r\nRegionHeight=40\r\n");
    auto program = Start(x, exe, "about:blank", {}, {"--read-screen"});
    const std::string window = WaitForMainWindow(x, *program);
    ASSERT_FALSE(window.empty()) << program->Err();
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(Boxes().empty());

    const ToolResult wmClass = RunTool("xprop", {"-id", window, "WM_CLASS"}, x.Env());
    const std::string entry = ReadFile(std::string(QL_DESKTOP_ENTRY));
    const size_t at = entry.find("\nStartupWMClass=");
    ASSERT_NE(at, std::string::npos);
    const std::string named = entry.substr(at + 16, entry.find('\n', at + 1) - at - 16);
    EXPECT_NE(wmClass.out.find(", \"" + named + "\""), std::string::npos) << wmClass.out << " / " << named;
}

TEST_F(QlQueryProcessTest, MissingBankWarnsEndsAndStillWritesTheSettings)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    auto program = Start(x, Install(app, false));
    AnswerBox(x, *program, "警告", false);
    EXPECT_EQ(program->Wait(20s), 1) << program->Err();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"warning\t警告\t题库文件不存在，请重新安装！"});
    EXPECT_FALSE(fs::exists(app.File("GameData.mdb")));
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Width"), "340");
}

TEST_F(QlQueryProcessTest, MissWithCaptureOnSavesOneJpegOfTheScreen)
{
    // A screen size of no usual monitor, so the picture's size is the screen's.
    XSession::Options screen;
    screen.width = 900;
    screen.height = 700;
    XSession x(screen);
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    app.Write("config.ini", "[Option]\r\nAutoPrintScreen=1\r\n");
    auto program = Start(x, exe);
    const std::string window = WaitForMainWindow(x, *program);
    ASSERT_FALSE(window.empty()) << program->Err();

    ASSERT_TRUE(x.Type(window, "zzqqzzqq"));
    ASSERT_TRUE(x.Key(window, "Return"));
    const fs::path pictures = app.File("ScreenPic");
    const auto files = [&] {
        std::vector<fs::path> found;
        if (fs::is_directory(pictures))
            for (const auto& e : fs::directory_iterator(pictures))
                found.push_back(e.path());
        return found;
    };
    ASSERT_TRUE(WaitUntil([&] { return !files().empty(); }, 20s)) << program->Err();
    // One Enter, one miss, one picture (in a ScreenPic the program made).
    const auto saved = files();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0].filename().string(), std::regex(R"(xl\d{14}\.jpg)"))) << saved[0].filename();
    const JpegHeader h = ReadJpegHeader(saved[0].string());
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, 900);
    EXPECT_EQ(h.height, 700);
    EXPECT_EQ(h.components, 3);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QlQueryProcessTest, MinimisingHidesIntoTheTrayAndTheTrayBringsItBackAndEnds)
{
    XSession::Options desktop;
    desktop.windowManager = true;
    desktop.tray = true;
    XSession x(desktop);
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    auto program = Start(x, Install(app));
    const std::string window = WaitForMainWindow(x, *program);
    ASSERT_FALSE(window.empty()) << program->Err();
    // The program's visible windows: its main window, and the tray icon once
    // it shows (the icon's window has no plain title, only its class).
    const auto shown = [&] {
        std::vector<std::string> ids;
        std::istringstream out(x.Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(program->Pid()),
                                          "--classname", "^qlquery$"})
                                   .out);
        for (std::string id; out >> id;)
            ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(shown(), std::vector<std::string>{window});  // no icon before the first minimise

    // Minimised: the window leaves the screen, the icon shows in the
    // notification area.
    ASSERT_EQ(x.Xdotool({"windowminimize", window}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return !x.IsVisible(window) && shown().size() == 1; }, 10s));
    const auto icons = shown();
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_NE(icons[0], window);
    const std::string icon = icons[0];

    // A double click on the icon: back, in its normal state; the icon stays.
    ASSERT_EQ(
        x.Xdotool({"mousemove", "--window", icon, "10", "10", "click", "--repeat", "2", "--delay", "60", "1"}).exitCode,
        0);
    ASSERT_TRUE(WaitUntil([&] { return x.IsVisible(window); }, 10s));
    const ToolResult state = RunTool("xprop", {"-id", window, "WM_STATE"}, x.Env());
    EXPECT_NE(state.out.find("Normal"), std::string::npos) << state.out;
    EXPECT_TRUE(x.IsVisible(icon));
    // The double click was no single click as well: once the double-click
    // interval is over, the window is still there.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(x.IsVisible(window));

    // A single click hides the window into the tray, the next one brings it back.
    for (const bool visibleAfter : {false, true}) {
        ASSERT_EQ(x.Xdotool({"mousemove", "--window", icon, "10", "10", "click", "1"}).exitCode, 0);
        ASSERT_TRUE(WaitUntil([&] { return x.IsVisible(window) == visibleAfter; }, 10s)) << visibleAfter;
    }

    // The tray menu's exit (its mnemonic E) ends the program, and the
    // settings keep the window's last size.
    ASSERT_EQ(x.Xdotool({"windowsize", window, "480", "360"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return x.Xdotool({"getwindowgeometry", window}).out.find("480x360") != std::string::npos;
        },
        10s));
    ASSERT_EQ(x.Xdotool({"mousemove", "--window", icon, "10", "10", "click", "3"}).exitCode, 0);
    // Until the menu is open, an "e" only goes into the keyword field.
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Xdotool({"key", "e"});
            return !program->Running();
        },
        10s));
    EXPECT_EQ(program->Wait(10s), 0) << program->Err();
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Width"), "480");
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Height"), "360");
}

TEST_F(QlQueryProcessTest, WebPaneClosingItsPageEndsTheProgramWithTheSettingsSaved)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    const std::string page = app.Write("closing.htm", "<html><body>bye<script>"
                                                      "setTimeout(function(){window.close();},200);"
                                                      "</script></body></html>");
    auto program = Start(x, exe, "file://" + page);
    EXPECT_EQ(program->Wait(kStartTimeout), 0) << program->Err();
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Width"), "340");
    EXPECT_TRUE(Boxes().empty());
}

// What pages write to their console (and Chromium's notices about them and
// about its drawing) is no business of the terminal, unless asked for.
TEST_F(QlQueryProcessTest, WebPagesConsoleStaysOffTheTerminalUnlessAskedFor)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    const std::string page = app.Write("console.htm", "<html><body>console<script>"
                                                      "console.log('qlq-probe-log');"
                                                      "console.warn('qlq-probe-warn');"
                                                      "console.error('qlq-probe-error');"
                                                      "setTimeout(function(){window.close();},300);"
                                                      "</script></body></html>");
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "QLQUERY_WEBENGINE_LOG=1" : "QLQUERY_WEBENGINE_LOG unset");
        auto program = Start(x, exe, "file://" + page, {wanted ? "QLQUERY_WEBENGINE_LOG=1" : "QLQUERY_WEBENGINE_LOG="});
        ASSERT_EQ(program->Wait(kStartTimeout), 0) << program->Err();
        for (const char* probe : {"qlq-probe-warn", "qlq-probe-error"})
            EXPECT_EQ(program->Err().find(probe) != std::string::npos, wanted) << probe << "\n" << program->Err();
        if (!wanted) {
            EXPECT_EQ(program->Err().find("js: "), std::string::npos) << program->Err();
            // Drawing in software, the engine's GPU thread notes once that it has no OpenGL surface.
            EXPECT_EQ(program->Err().find("No suitable graphics backend"), std::string::npos) << program->Err();
        }
    }
}

// Without a Chinese font the window still starts, and says on stderr why its
// texts are boxes; with one it says nothing of fonts.
TEST_F(QlQueryProcessTest, MissingChineseFontIsNamedOnTheTerminal)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    const std::string exe = Install(app);
    const std::string latinOnly =
        app.Write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                                "<cachedir>" +
                                    app.File("fc-cache") + "</cachedir></fontconfig>");
    for (const bool chinese : {true, false}) {
        SCOPED_TRACE(chinese ? "the fonts installed" : "Latin fonts only");
        auto program =
            Start(x, exe, "about:blank",
                  chinese ? std::vector<std::string>{} : std::vector<std::string>{"FONTCONFIG_FILE=" + latinOnly});
        ASSERT_FALSE(WaitForMainWindow(x, *program).empty()) << program->Err();
        program->Signal(SIGTERM);
        ASSERT_EQ(program->Wait(kStartTimeout), 0) << program->Err();
        EXPECT_EQ(program->Err().find("no font with Chinese characters") != std::string::npos, !chinese)
            << program->Err();
    }
}

TEST_F(QlQueryProcessTest, TerminationSignalEndsTheProgramAsItsCloseButtonDoes)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app;
    auto program = Start(x, Install(app));
    const std::string window = WaitForMainWindow(x, *program);
    ASSERT_FALSE(window.empty()) << program->Err();
    ASSERT_EQ(x.Xdotool({"windowsize", window, "420", "300"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return x.Xdotool({"getwindowgeometry", window}).out.find("420x300") != std::string::npos;
        },
        10s));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(20s), 0) << program->Err();
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Width"), "420");
    EXPECT_EQ(ReadIni(app.File("config.ini"), "Win", "Height"), "300");
}

// A session ending while the settings cannot be saved: no box waits for
// nobody; the failure goes to stderr and the next start shows it once.
TEST_F(QlQueryProcessTest, TerminationWhileTheSettingsCannotBeSavedEndsAndTellsTheNextStart)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    TempDir app, state;
    const std::string exe = Install(app);
    fs::create_directory(app.File("config.ini"));  // a settings file that cannot be written
    std::vector<std::string> env = x.Env();
    env.insert(env.end(),
               {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime_.Path(), "XDG_STATE_HOME=" + state.Path(),
                "QLQUERY_BOX_LOG=" + BoxLogPath(), "QLQUERY_START_PAGE=about:blank",
                "QLQUERY_HOME_PAGE=http://127.0.0.1:9/", "QLQUERY_UPDATE_URL=file:///nonexistent/qnlr/update.inf"});
    const auto start = [&] {
        return std::make_unique<ChildProcess>(exe, std::vector<std::string>{}, ChildProcess::Options{env, {}, -1});
    };
    auto program = start();
    ASSERT_FALSE(WaitForMainWindow(x, *program).empty()) << program->Err();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(20s), 0) << program->Err();
    EXPECT_NE(program->Err().find("Unable to write to"), std::string::npos) << program->Err();
    EXPECT_TRUE(Boxes().empty());

    // The next start shows it once, with the same text (and can save again).
    fs::remove(app.File("config.ini"));
    program = start();
    AnswerBox(x, *program, "错误", false);
    ASSERT_FALSE(WaitForMainWindow(x, *program).empty()) << program->Err();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Unable to write to"), std::string::npos) << Boxes()[0];
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(20s), 0) << program->Err();
    program = start();
    ASSERT_FALSE(WaitForMainWindow(x, *program).empty()) << program->Err();
    EXPECT_EQ(Boxes().size(), 1u);  // not again
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(20s), 0) << program->Err();
}

// Without a display the program says how to go on instead of failing with a
// toolkit error; --version needs no display either.
TEST_F(QlQueryProcessTest, VersionAndNoDisplayAnswerOnTheTerminal)
{
    TempDir app;
    const std::string exe = Install(app);
    const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    ChildProcess version(exe, {"--version"}, ChildProcess::Options{noDisplay, {}, -1});
    EXPECT_EQ(version.Wait(20s), 0);
    // The version first, then the free licence and no warranty.
    EXPECT_EQ(version.Out().substr(0, version.Out().find('\n') + 1), "qlquery " + Version + "\n");
    for (const char* notice :
         {"\nCopyright (C) 2011-2026 the qlQuery developers", "\nLicense GPL-3.0-or-later: ", "NO WARRANTY"})
        EXPECT_NE(version.Out().find(notice), std::string::npos) << notice << "\n" << version.Out();

    // Portable: the bank beside the program, named with its path.
    ChildProcess help(exe, {"--help"}, ChildProcess::Options{noDisplay, {}, -1});
    EXPECT_EQ(help.Wait(20s), 0);
    EXPECT_NE(help.Out().find("beside the program,\n  " + app.File("GameData.mdb") + "\n"), std::string::npos)
        << help.Out();

    ChildProcess plain(exe, {}, ChildProcess::Options{noDisplay, {}, -1});
    EXPECT_EQ(plain.Wait(20s), 1);
    for (const char* hint : {"no display", "xvfb-run -a", "Xvfb :99", "qlq search"})
        EXPECT_NE(plain.Err().find(hint), std::string::npos) << hint << "\n" << plain.Err();
    EXPECT_FALSE(fs::exists(app.File("config.ini")));
}

}  // namespace
}  // namespace ql::test
