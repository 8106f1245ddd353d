// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowTexts.h"
#include "app/WindowSettings.h"

#include "platform/IniFile.h"
#include "tests/support/SharedTestData.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>

#include <cstdlib>

namespace ql {
namespace {

// Docks match a window to its launcher by the desktop entry's name on
// Wayland (the app_id) and by StartupWMClass on X11, where Qt names the
// window's class after the application's name.
TEST(MainWindowTexts, DesktopEntryNamesTheWindowsAppIdAndClass)
{
    // The entry's path is the QL_DESKTOP_ENTRY_DIR macro, then DesktopFileName plus ".desktop".
    const std::string entry = std::string(QL_DESKTOP_ENTRY_DIR) + "/" + std::string(DesktopFileName) + ".desktop";
    const std::string text = test::ReadFile(entry);
    ASSERT_FALSE(text.empty()) << entry;
    // Newlines on both sides require a whole line whose value is exactly ApplicationTitle.
    EXPECT_NE(text.find("\nStartupWMClass=" + std::string(ApplicationTitle) + "\n"), std::string::npos) << text;
}

// The caption must equal the title text that the shared test data holds.
TEST(MainWindowTexts, CaptionIsPrefixAndVersionWithoutBlank) { EXPECT_EQ(WindowCaption(), test::MainWindowTitle); }

TEST(MainWindowTexts, BankOpenFailureTextDependsOnTheMessage)
{
    // The text depends on the engine's message: the code-14 open failure gets its own text, and
    // the code-26 one gets the general failure text.
    EXPECT_EQ(BankOpenFailureText("14:unable to open database file"), "请不要将本答题器安装在目录含有中文的文件夹内!");
    EXPECT_EQ(BankOpenFailureText("26:file is not a database"), "加载数据失败,请和软件作者联系!\r\n QQ:");
}

TEST(MainWindowTexts, PercentEncodeKeepsOnlyTheUnreservedCharacters)
{
    const struct {
        const char* bytes;
        bool keepSlash;
        const char* encoded;
    } cases[] = {
        {"Az09-._~", false, "Az09-._~"},
        {"a/b c", false, "a%2Fb%20c"},
        {"/opt/ql query/帮助.htm", true, "/opt/ql%20query/%E5%B8%AE%E5%8A%A9.htm"},
        {"?&=#%+!*'()", true, "%3F%26%3D%23%25%2B%21%2A%27%28%29"},
    };
    // Only A–Z, a–z, 0–9 and "-._~" pass through; every other byte becomes % plus two upper-case
    // hex digits. Each UTF-8 byte is encoded on its own, so the two characters in the third case
    // give six escapes, and '/' survives only when keepSlash is true.
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.bytes, c.keepSlash), c.encoded) << c.bytes;
}

TEST(MainWindowTexts, WebSearchEncodesTheKeywordAsUtf8)
{
    // The keyword replaces %s, and the rest of the template, its own reserved characters included,
    // is copied unchanged.
    const std::string tmpl = "https://s.example/s?ie=utf-8&wd=%s&x=1";
    struct Case {
        const char* keyword;
        const char* address;
    } cases[] = {
        {"abc", "https://s.example/s?ie=utf-8&wd=abc&x=1"},
        {" a b ", "https://s.example/s?ie=utf-8&wd=%20a%20b%20&x=1"},
        {"明月", "https://s.example/s?ie=utf-8&wd=%E6%98%8E%E6%9C%88&x=1"},
        {"a&b#c%d+e/f?", "https://s.example/s?ie=utf-8&wd=a%26b%23c%25d%2Be%2Ff%3F&x=1"},
        {"", "https://s.example/s?ie=utf-8&wd=&x=1"},
    };
    // Spaces become %20, never '+', and '/' is encoded because the keyword sits inside a query
    // value. An empty keyword leaves the parameter empty.
    for (const Case& c : cases)
        EXPECT_EQ(WebSearchAddress(tmpl, c.keyword), c.address) << c.keyword;
}

TEST(MainWindowTexts, SearchTemplateNeedsExactlyOnePlaceholder)
{
    // None or two %s both fail: the keyword must have exactly one place.
    EXPECT_TRUE(IsSearchTemplate("http://x/?q=%s"));
    EXPECT_FALSE(IsSearchTemplate("http://x/?q="));
    EXPECT_FALSE(IsSearchTemplate("http://x/?q=%s&r=%s"));
}

class WindowAddressesTest : public ::testing::Test {
protected:
    // Clearing all four variables before and after each test keeps values set here, or inherited
    // from the run's environment, out of other tests.
    void SetUp() override { Unset(); }
    void TearDown() override { Unset(); }
    static void Unset()
    {
        for (const char* name : {"QLQUERY_START_PAGE", "QLQUERY_SEARCH_URL", "QLQUERY_HOME_PAGE", "QLQUERY_UPDATE_KEY"})
            ::unsetenv(name);
    }
};

TEST_F(WindowAddressesTest, BuiltInAddressesWorkAndPagesBesideTheProgramAreFileUrls)
{
    // The directory's trailing slash is kept and its space is encoded in the file URL. The survey
    // page is the help page with a "#feedback" fragment.
    const WindowAddresses a = LoadWindowAddresses("/opt/ql query/");
    EXPECT_EQ(a.startPage, "file:///opt/ql%20query/start.htm");
    EXPECT_EQ(a.homePage, "file:///opt/ql%20query/help.htm");
    EXPECT_EQ(a.surveyPage, "file:///opt/ql%20query/help.htm#feedback");
    EXPECT_TRUE(IsSearchTemplate(a.searchTemplate));
    EXPECT_EQ(a.searchTemplate.rfind("https://", 0), 0u);
    for (int i = 0; i < GoodSayCount; ++i)
        EXPECT_FALSE(GoodSayText(i).empty()) << i;
    // The index wraps from 2 back to 0 and otherwise steps up by one.
    EXPECT_EQ(NextGoodSayIndex(2), 0);
    EXPECT_EQ(NextGoodSayIndex(0), 1);
}

TEST_F(WindowAddressesTest, EnvironmentReplacesThemAndABadTemplateIsIgnored)
{
    ::setenv("QLQUERY_START_PAGE", "about:blank", 1);
    ::setenv("QLQUERY_HOME_PAGE", "http://127.0.0.1:8/", 1);
    ::setenv("QLQUERY_SEARCH_URL", "http://127.0.0.1:8/?q=%s", 1);
    // Each variable, when set, replaces its built-in address as given, with no encoding.
    WindowAddresses a = LoadWindowAddresses("/x/");
    EXPECT_EQ(a.startPage, "about:blank");
    EXPECT_EQ(a.homePage, "http://127.0.0.1:8/");
    EXPECT_EQ(a.searchTemplate, "http://127.0.0.1:8/?q=%s");

    ::setenv("QLQUERY_SEARCH_URL", "http://127.0.0.1:8/?q=", 1);
    // A template without %s is ignored and a valid one is used instead.
    a = LoadWindowAddresses("/x/");
    EXPECT_NE(a.searchTemplate, "http://127.0.0.1:8/?q=");
    EXPECT_TRUE(IsSearchTemplate(a.searchTemplate));
}

TEST_F(WindowAddressesTest, UpdateKeyIsBuiltInUnlessTheEnvironmentGivesAWholeKey)
{
    // With the variable unset, the built-in key is used.
    EXPECT_EQ(UpdatePublicKey(), upgrade::BuiltInReleaseKey());
    const std::string own = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
    ::setenv("QLQUERY_UPDATE_KEY", own.c_str(), 1);
    EXPECT_EQ(UpdatePublicKey(), upgrade::ParseReleaseKey(own));
    // Only a whole key is taken. The first bad value is the accepted one less its last character,
    // and the others are not key text; each falls back to the built-in key.
    for (const char* bad : {"11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo", "not a key", "AAAA"}) {
        ::setenv("QLQUERY_UPDATE_KEY", bad, 1);
        EXPECT_EQ(UpdatePublicKey(), upgrade::BuiltInReleaseKey()) << bad;
    }
}

TEST(WindowSettings, SavingReloadsTheFileAndMapsTheSearchMode)
{
    test::TempDir dir;
    const std::string file = dir.Write("config.ini", "[Option]\nSearchType=2\nAutoPrintScreen=5\n");
    TIniOptions options;
    options.LoadFromFile(file);
    // SearchType 2 in the file becomes checked mode 1, and AutoPrintScreen 5 reads as true. [Win]
    // is missing, so top is the default 120.
    const WindowSettings loaded = WindowSettingsFrom(options);
    EXPECT_EQ(loaded.checkedMode, std::uint8_t{1});
    EXPECT_TRUE(loaded.autoCapture);
    EXPECT_EQ(loaded.placement.top, 120);

    options.SearchType = 7;
    // A SearchType that has no mode leaves no mode checked.
    EXPECT_EQ(WindowSettingsFrom(options).checkedMode, std::nullopt);

    // A key edited by hand while the program ran survives the save.
    IniFile(file).WriteString("Google", "ResultCount", "33");
    // The arguments are the placement {top 1, left 2, height 300, width 400}, mode 2 and auto
    // capture off; mode 2 is written as SearchType 1.
    SaveWindowSettings(options, file, {1, 2, 300, 400}, 2, false);
    IniFile ini(file);
    // The save reloaded the file before writing, so the hand-edited 33 is kept rather than the
    // value loaded earlier.
    EXPECT_EQ(ini.ReadString("Google", "ResultCount"), "33");
    EXPECT_EQ(ini.ReadString("Option", "SearchType"), "1");
    EXPECT_EQ(ini.ReadString("Option", "AutoPrintScreen"), "0");
    EXPECT_EQ(ini.ReadString("Win", "Top"), "1");
    EXPECT_EQ(ini.ReadString("Win", "Left"), "2");
    EXPECT_EQ(ini.ReadString("Win", "Height"), "300");
    EXPECT_EQ(ini.ReadString("Win", "Width"), "400");
}

TEST(WindowSettings, PlacementFromTheFileIsKeptOnAScreen)
{
    // Min is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    constexpr std::int32_t Max = 2147483647, Min = -2147483647 - 1;
    // Two screens side by side; the first one's top 24 pixels hold a panel.
    const std::vector<ScreenArea> screens = {{0, 24, 1024, 744}, {1024, 0, 1280, 1024}};
    const struct {
        const char* name;
        WindowPlacement placement;  // top, left, height, width
        WindowPlacement kept;
    } cases[] = {
        {"fits: unchanged", {120, 284, 517, 565}, {120, 284, 517, 565}},
        {"on the second screen: unchanged", {100, 1500, 400, 500}, {100, 1500, 400, 500}},
        {"smaller than the minimum", {100, 100, 10, -5}, {100, 100, MainWindowMinHeight, MainWindowMinWidth}},
        {"largest numbers: the area of the screen holding most", {0, 0, Max, Max}, {0, 1024, 1024, 1280}},
        {"off every screen right and below: the primary's corner", {3000, 3000, 300, 400}, {468, 624, 300, 400}},
        {"off every screen left and above: the primary's corner", {-5000, -5000, 300, 400}, {24, 0, 300, 400}},
        {"extreme corner with extreme size", {Min, Max, Max, Max}, {24, 0, 744, 1024}},
        {"mostly on the second screen: moved within it", {-50, 900, 300, 400}, {0, 1024, 300, 400}},
        {"under the panel", {0, 0, 220, 340}, {24, 0, 220, 340}},
        {"too high for the screen it is on", {10, 1100, 2000, 400}, {0, 1100, 1024, 400}},
    };
    for (const auto& c : cases) {
        // Worked cases: off right and below goes to the primary area's far corner, top 24+744-300
        // = 468 and left 1024-400 = 624. A window at x 900–1300 has 276 of its 400 pixels on the
        // second screen, so it moves there at left 1024, top 0. Height 2000 on the second screen
        // is cut to its 1024.
        const WindowPlacement kept = KeptOnScreen(c.placement, screens);
        EXPECT_EQ((std::array{kept.top, kept.left, kept.height, kept.width}),
                  (std::array{c.kept.top, c.kept.left, c.kept.height, c.kept.width}))
            << c.name;
    }

    // A screen smaller than the minimum: the minimum stays, at the screen's corner.
    const WindowPlacement tiny = KeptOnScreen({50, 50, 600, 600}, {{0, 0, 320, 200}});
    EXPECT_EQ((std::array{tiny.top, tiny.left, tiny.height, tiny.width}),
              (std::array{0, 0, MainWindowMinHeight, MainWindowMinWidth}));
}

}  // namespace
}  // namespace ql
