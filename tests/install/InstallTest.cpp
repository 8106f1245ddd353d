// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` into a temporary prefix: every file in its place, the
// desktop entry and metadata valid, the manual page and completion naming
// every qlq command; then the installed programs run by another user
// (nobody) and by root from a prefix they must not write, each with a home of
// its own.
#include "platform/IniFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SharedTestData.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pwd.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ql::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kMainTitle[] = "Quenlor.*vire1\\.5\\.5";
constexpr auto kStartTimeout = 60s;
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;

bool HasTool(const std::string& name) { return RunTool("sh", {"-c", "command -v " + name}, {}).exitCode == 0; }

// One installation for all the tests of this process.
class Installed {
public:
    static const Installed& Get()
    {
        static const Installed installed;
        return installed;
    }
    std::string Prefix() const { return dir_.Path(); }
    std::string File(const std::string& rel) const { return dir_.File(rel); }
    const ToolResult& Result() const { return result_; }

private:
    Installed()
    {
        // Reachable by any user, as /usr would be.
        fs::permissions(dir_.Path(), fs::perms(kProgramMode));
        result_ = RunTool(QL_CMAKE_COMMAND, {"--install", QL_BUILD_DIR, "--prefix", dir_.Path()}, {}, 60s);
        SetDirsWritable(false);
    }
    ~Installed() { SetDirsWritable(true); }

    // Read-only, as a package's directories are to everyone but root.
    void SetDirsWritable(bool writable) const
    {
        for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::owner_write,
                                writable ? fs::perm_options::add : fs::perm_options::remove);
    }
    TempDir dir_;
    ToolResult result_;
};

// Every regular file below dir with its mode and contents.
std::map<std::string, std::pair<mode_t, std::string>> Snapshot(const std::string& dir)
{
    std::map<std::string, std::pair<mode_t, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st { };
        ::lstat(e.path().c_str(), &st);
        const std::string rel = fs::relative(e.path(), dir).string();
        files[rel] = {st.st_mode, S_ISREG(st.st_mode) ? ReadFile(e.path().string()) : std::string()};
    }
    return files;
}

TEST(Install, PutsEveryFileInPlace)
{
    const Installed& in = Installed::Get();
    ASSERT_EQ(in.Result().exitCode, 0) << in.Result().out << in.Result().err;

    const std::map<std::string, mode_t> expected = {
        {"bin/qlquery", kProgramMode},
        {"bin/qlq", kProgramMode},
        {"libexec/qlquery/qlq-helper", kProgramMode},
        {QL_INSTALL_PLUGINDIR "/qlquery-web.so", kDataMode},
        {"share/qlquery/GameData.mdb", kDataMode},
        {"share/qlquery/help.htm", kDataMode},
        {"share/qlquery/start.htm", kDataMode},
        {"share/qlquery/qlquery.svg", kDataMode},
        {"share/applications/org.qlquery.qlquery.desktop", kDataMode},
        {"share/metainfo/org.qlquery.qlquery.metainfo.xml", kDataMode},
        {"share/icons/hicolor/scalable/apps/qlquery.svg", kDataMode},
        {"share/icons/hicolor/48x48/apps/qlquery.png", kDataMode},
        {"share/icons/hicolor/128x128/apps/qlquery.png", kDataMode},
        {"share/man/man1/qlquery.1.gz", kDataMode},
        {"share/man/man1/qlq.1.gz", kDataMode},
        {"share/bash-completion/completions/qlq", kDataMode},
        {"share/zsh/vendor-completions/_qlq", kDataMode},
        {"share/fish/vendor_completions.d/qlq.fish", kDataMode},
        {"share/doc/qlquery/copyright", kDataMode},
        {"share/doc/qlquery/changelog.gz", kDataMode},
    };
    std::map<std::string, mode_t> found;
    for (const auto& [rel, file] : Snapshot(in.Prefix()))
        if (S_ISREG(file.first))
            found[rel] = file.first & 07777;
    EXPECT_EQ(found, expected);

    // The shipped bank is the build's sample bank; the PNGs are the sizes
    // their folders say.
    EXPECT_EQ(ReadFile(in.File("share/qlquery/GameData.mdb")), ReadFile(BinPath("GameData.mdb")));
    for (const auto& [size, rel] : {std::pair{48, "share/icons/hicolor/48x48/apps/qlquery.png"},
                                    std::pair{128, "share/icons/hicolor/128x128/apps/qlquery.png"}}) {
        const std::string png = ReadFile(in.File(rel));
        ASSERT_GE(png.size(), 24u);
        const auto be32 = [&](size_t at) {
            return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8 |
                   (unsigned char)png[at + 3];
        };
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(be32(16), size);
        EXPECT_EQ(be32(20), size);
    }
    // The version is CMake's, the same everywhere.
    EXPECT_EQ(RunTool(in.File("bin/qlquery"), {"--version"}, {})
                  .out.rfind("qlquery " + test::Version + "\nCopyright (C) ", 0),
              0u);
    // Installed, --help names the user's own bank and the shipped one.
    const std::string help = RunTool(in.File("bin/qlquery"), {"--help"}, {"XDG_DATA_HOME=/nonexistent/data"}).out;
    EXPECT_NE(help.find("your own question bank,\n  /nonexistent/data/qlquery/GameData.mdb\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find(in.File("share/qlquery/GameData.mdb")), std::string::npos) << help;
    EXPECT_NE(ReadFile(in.File("share/metainfo/org.qlquery.qlquery.metainfo.xml"))
                  .find("<release version=\"" + test::Version + "\" date=\"" + test::ReleaseDateIso + "\"/>"),
              std::string::npos);
}

// qlquery starts without Qt WebEngine: only the plugin links it.
TEST(Install, OnlyTheWebPluginLinksTheWebEngine)
{
    const Installed& in = Installed::Get();
    ASSERT_EQ(in.Result().exitCode, 0) << in.Result().out << in.Result().err;
    const ProcessResult program = RunProcess("/usr/bin/readelf", {"-d", in.File("bin/qlquery")});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_NE(program.out.find("libQt6Widgets"), std::string::npos) << program.out;
    EXPECT_EQ(program.out.find("WebEngine"), std::string::npos) << program.out;
    const ProcessResult plugin =
        RunProcess("/usr/bin/readelf", {"-d", in.File(QL_INSTALL_PLUGINDIR "/qlquery-web.so")});
    ASSERT_EQ(plugin.exitCode, 0) << plugin.err;
    EXPECT_NE(plugin.out.find("libQt6WebEngineWidgets"), std::string::npos) << plugin.out;
}

TEST(Install, DesktopEntryAndMetadataValidate)
{
    const Installed& in = Installed::Get();
    if (!HasTool("desktop-file-validate") || !HasTool("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
    const ToolResult desktop =
        RunTool("desktop-file-validate", {in.File("share/applications/org.qlquery.qlquery.desktop")}, {});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
    // Not even a hint: one main category, so menus list it once.
    EXPECT_EQ(desktop.out + desktop.err, "");

    const ToolResult meta = RunTool(
        "appstreamcli",
        {"validate", "--no-net", "--pedantic", in.File("share/metainfo/org.qlquery.qlquery.metainfo.xml")}, {}, 60s);
    EXPECT_EQ(meta.exitCode, 0) << meta.out << meta.err;
    const std::string desktopText = ReadFile(in.File("share/applications/org.qlquery.qlquery.desktop"));
    const std::string metaText = ReadFile(in.File("share/metainfo/org.qlquery.qlquery.metainfo.xml"));
    // A tool beside the game, not a game: the game is found by its names.
    for (const char* text : {"Name[zh_CN]=", "\nCategories=Utility;\n", "Icon=qlquery"})
        EXPECT_NE(desktopText.find(text), std::string::npos) << text;
    std::smatch keywords;
    ASSERT_TRUE(std::regex_search(desktopText, keywords, std::regex("\nKeywords=([^\n]*)\n")));
    for (const char* game : {";Quenlor;", ";科举;"})
        EXPECT_NE((";" + keywords[1].str()).find(game), std::string::npos) << game;
    for (const char* text : {R"(<summary xml:lang="zh-CN">)", R"(<p xml:lang="zh-CN">)",
                             "<project_license>GPL-3.0-or-later</project_license>"})
        EXPECT_NE(metaText.find(text), std::string::npos) << text;
}

// The commands qlq --help lists.
std::vector<std::string> QlqCommands()
{
    const ProcessResult help = RunProcess("qlq", {"--help"});
    std::vector<std::string> names;
    const std::regex line(R"(^  qlq ([a-z][a-z0-9-]*))");
    std::istringstream in(help.out);
    for (std::string l; std::getline(in, l);)
        if (std::smatch m; std::regex_search(l, m, line))
            names.push_back(m[1]);
    return names;
}

// The first word of each item tag of the manual page, without roff markup.
std::set<std::string> ManPageItems(const std::string& roff)
{
    std::set<std::string> items;
    std::istringstream in(roff);
    bool tag = false;
    for (std::string l; std::getline(in, l);) {
        if (tag) {
            l = std::regex_replace(l, std::regex(R"(\\f[BIRP]|^\.B[IR]? |")"), "");
            l = std::regex_replace(l, std::regex(R"(\\-)"), "-");
            items.insert(l.substr(0, l.find(' ')));
        }
        tag = l == ".TP";
    }
    return items;
}

TEST(Install, ManualPageAndCompletionNameEveryQlqCommand)
{
    const std::vector<std::string> commands = QlqCommands();
    ASSERT_GE(commands.size(), 5u);
    const std::string src = QL_SOURCE_DIR;
    const std::set<std::string> man = ManPageItems(ReadFile(src + "/data/man/qlq.1.in"));
    const std::string bash = ReadFile(src + "/data/completion/qlq.bash");
    const std::string zsh = ReadFile(src + "/data/completion/_qlq.zsh");
    const std::string fish = ReadFile(src + "/data/completion/qlq.fish");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bash, m, std::regex(R"re(commands="([^"]*)")re")));
    const std::string bashCommands = " " + m[1].str() + " ";
    for (const std::string& c : commands) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(man.count(c)) << "qlq.1 has no item for the command";
        EXPECT_NE(bashCommands.find(" " + c + " "), std::string::npos);
        EXPECT_NE(zsh.find("'" + c + ":"), std::string::npos);
        EXPECT_NE(fish.find("-a " + c + " "), std::string::npos);
    }
}

// The installed programs run by one user from a prefix that user must not write.
class InstalledUse : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Installed::Get().Result().exitCode, 0);
        const struct passwd* pw = ::getpwnam(GetParam());
        ASSERT_NE(pw, nullptr) << GetParam();
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
        if (uid_ != 0 && !HasTool("setpriv"))
            GTEST_SKIP() << "setpriv is not installed";
        ASSERT_EQ(::geteuid(), 0u) << "playing another user needs root";
        home_ = std::make_unique<TempDir>();
        MakeUserDir(home_->Path());
        MakeUserDir(home_->File("run"));
        before_ = Snapshot(Installed::Get().Prefix());
    }

    void MakeUserDir(const std::string& dir) const
    {
        fs::create_directories(dir);
        ASSERT_EQ(::chown(dir.c_str(), uid_, gid_), 0);
        fs::permissions(dir, fs::perms::owner_all);
    }

    // The environment of a login of that user: its own home and runtime
    // directory, the XDG directories at their defaults.
    std::vector<std::string> Env(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> env = {"HOME=" + home_->Path(), "XDG_RUNTIME_DIR=" + home_->File("run"),
                                        "XDG_CONFIG_HOME=",      "XDG_DATA_HOME=",
                                        "LANG=C.UTF-8",          "LC_ALL="};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    // The program with its arguments, run as the user.
    std::pair<std::string, std::vector<std::string>> As(const std::string& program, std::vector<std::string> args) const
    {
        const std::string exe = Installed::Get().File("bin/" + program);
        if (uid_ == 0)
            return {exe, args};
        std::vector<std::string> all = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                        "--clear-groups", "--", exe};
        all.insert(all.end(), args.begin(), args.end());
        return {"setpriv", all};
    }

    ToolResult Qlq(std::vector<std::string> args) const
    {
        const auto [program, all] = As("qlq", std::move(args));
        ChildProcess p(program, all, {Env(), home_->Path(), -1});
        ToolResult r;
        r.exitCode = p.Wait(30s).value_or(-1);
        r.out = p.Out();
        r.err = p.Err();
        return r;
    }

    void WriteAsUser(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_EQ(::chown(path.c_str(), uid_, gid_), 0);
    }

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::unique_ptr<TempDir> home_;
    std::map<std::string, std::pair<mode_t, std::string>> before_;
};

TEST_P(InstalledUse, SearchImportCaptureAndSettingsGoToTheUsersOwnFiles)
{
    // Search: the user's bank is made from the shipped one on first use.
    ToolResult r = Qlq({"search", "明月"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("床前明月光"), std::string::npos) << r.out;
    const std::string bank = home_->File(".local/share/qlquery/GameData.mdb");
    struct stat st { };
    ASSERT_EQ(::stat(bank.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_);

    // Import goes into the user's bank and is found there.
    WriteAsUser(home_->File("mine.txt"), "安装后导入的问题|安装后导入的答案\n");
    r = Qlq({"import", home_->File("mine.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = Qlq({"search", "安装后导入"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("安装后导入的答案"), std::string::npos) << r.out;

    // The commands qlq hands to qlq-helper find it in the installation.
    r = Qlq({"release-key", "new", home_->File("release.key")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.size(), 45u) << r.out;  // base64 of 32 bytes and a newline
    r = Qlq({"ocr", home_->File("missing.png")});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qlq ocr: " + home_->File("missing.png")), std::string::npos) << r.err;

    // The window: a miss with capture on saves a screenshot into the user's
    // pictures; closing (as the session's end does) saves the settings with
    // no box at all.
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    MakeUserDir(home_->File(".config"));
    MakeUserDir(home_->File(".config/qlquery"));
    WriteAsUser(home_->File(".config/qlquery/config.ini"), "[Option]\r\nAutoPrintScreen=1\r\n");
    const std::string boxLog = home_->File("boxes.log");
    std::vector<std::string> env =
        Env({"QT_QPA_PLATFORM=xcb", "QLQUERY_BOX_LOG=" + boxLog, "QLQUERY_START_PAGE=about:blank",
             "QLQUERY_UPDATE_URL=file:///nonexistent", "QLQUERY_WEBENGINE_LOG="});
    env.push_back(x.Env().front());
    // Chromium's sandbox needs kernel features a test container may lack.
    env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    const auto [program, args] = As("qlquery", {});
    ChildProcess window(program, args, {env, home_->Path(), -1});
    const auto found = x.WaitForWindows(kMainTitle, kStartTimeout);
    ASSERT_FALSE(found.empty()) << window.Err();
    ASSERT_TRUE(x.Type(found.front(), "zzqqzzqq"));
    ASSERT_TRUE(x.Key(found.front(), "Return"));
    const fs::path pictures = home_->File("Pictures/qlQuery");
    EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(pictures) && !fs::is_empty(pictures); }, 20s)) << window.Err();
    window.Signal(SIGTERM);
    EXPECT_EQ(window.Wait(30s), 0) << window.Err();
    const std::string config = home_->File(".config/qlquery/config.ini");
    // Keys the file lacked take their defaults and are written back.
    EXPECT_EQ(IniFile(config).ReadString("Win", "Width").value_or("<missing>"), "565");
    EXPECT_EQ(IniFile(config).ReadString("Option", "AutoPrintScreen").value_or("<missing>"), "1");
    EXPECT_FALSE(fs::exists(boxLog) && !ReadFile(boxLog).empty()) << ReadFile(boxLog);
    // The web engine's start-up report stays off stderr.
    EXPECT_EQ(window.Err().find("qt.webenginecontext"), std::string::npos) << window.Err();

    // Nothing in the installation changed: the shipped bank least of all.
    EXPECT_TRUE(Snapshot(Installed::Get().Prefix()) == before_);
}

// A web start page: the installed qlquery finds the web engine's plugin in the
// private library directory, and the page closing its window ends the program.
TEST_P(InstalledUse, AWebPageFindsTheInstalledWebPlugin)
{
    XSession x;
    ASSERT_TRUE(x.Ok()) << x.Why();
    const std::string page = home_->File("closing.htm");
    WriteAsUser(page, "<html><body>bye<script>setTimeout(function(){window.close();},200);</script></body></html>");
    std::vector<std::string> env = Env({"QT_QPA_PLATFORM=xcb", "QLQUERY_BOX_LOG=" + home_->File("boxes.log"),
                                        "QLQUERY_START_PAGE=file://" + page, "QLQUERY_UPDATE_URL=file:///nonexistent"});
    env.push_back(x.Env().front());
    env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    const auto [program, args] = As("qlquery", {});
    ChildProcess window(program, args, {env, home_->Path(), -1});
    EXPECT_EQ(window.Wait(kStartTimeout), 0) << window.Err();
    EXPECT_EQ(window.Err().find("qlquery-web.so"), std::string::npos) << window.Err();
}

INSTANTIATE_TEST_SUITE_P(Users, InstalledUse, ::testing::Values("nobody", "root"),
                         [](const auto& user) { return std::string(user.param); });

}  // namespace
}  // namespace ql::test
