// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fixed texts and web addresses of the desktop program (UTF-8), and the
// rules that turn them into what the window shows and opens. Plain C++, so
// tests check them without a window.

#include "platform/AppPlaces.h"
#include "platform/BuildInfo.h"
#include "upgrade/install/ReleaseSignature.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view WindowCaptionPrefix = "Quenlor科举vire";
// The application object's name (taskbar group, framework boxes).
inline constexpr std::string_view ApplicationTitle = "Quenlorderer";
// The desktop entry's name (without .desktop): Wayland's application id.
inline constexpr std::string_view DesktopFileName = "org.qlquery.qlquery";
inline constexpr std::string_view SecondCopyText = "程序已经在运行!";
inline constexpr std::string_view SecondCopyCaption = "Quenlorvire";
inline constexpr std::string_view TrayToolTip = "Quenlorvire";

inline constexpr std::string_view HelpFileName = "help.htm";

// Help > 更新(&U) of a program that does not update itself.
inline constexpr std::string_view UpdatedByInstallerText =
    "本程序由系统的软件包管理器（或安装它的人）负责更新，请通过它获取新版本。";
inline constexpr std::string_view BankMissingText = "题库文件不存在，请重新安装！";
// The line under the web pane. It says where it leads: the help's section
// on reporting wrong answers and sending new questions (surveyPage below).
inline constexpr std::string_view SurveyLabelText = "发现错题或新题?点此打开帮助中的“反馈与新题”一节";

// The menus' captions ("&" marks the mnemonic).
inline constexpr std::string_view OptionMenuCaption = "选项(&O)";
inline constexpr std::string_view SearchByChineseCaption = "按汉字搜索(&C)";
inline constexpr std::string_view SearchByShortSpellCaption = "拼音首字母搜索(&S)";
inline constexpr std::string_view SearchByFullSpellCaption = "拼音全拼搜索(&F)";
inline constexpr std::string_view AutoCaptureCaption = "无答案自动截图(&P)";
inline constexpr std::string_view SearchAsYouTypeCaption = "输入即搜索";
inline constexpr std::string_view AlphaMenuCaption = "透明度(&A)";
inline constexpr std::string_view ToolsMenuCaption = "工具(&T)";
inline constexpr std::string_view CustomerDataCaption = "自定义题库(&C)";
inline constexpr std::string_view ReportQuestionCaption = "新题提交(&R)";
inline constexpr std::string_view HelpMenuCaption = "帮助(&H)";
inline constexpr std::string_view HelpTopicsCaption = "帮助主题(&I)";
inline constexpr std::string_view UpdateCaption = "更新(&U)";
inline constexpr std::string_view WebsiteCaption = "主页(&M)";
inline constexpr std::string_view AboutCaption = "关于(&A)";
// 透明度's items: the caption and how far the window lets the desktop
// through (0 opaque .. 255).
struct AlphaChoice {
    std::string_view caption;
    std::uint8_t level;
};
inline constexpr AlphaChoice AlphaChoices[] = {{"80%", 200}, {"50%", 128}, {"20%", 55}, {"0", 0}};
// The tray icon's menu; it shares 更新, 主页 and 关于 with the help menu.
inline constexpr std::string_view ShowMainFormCaption = "显示主窗体";
inline constexpr std::string_view ExitCaption = "退出(&E)";

// "Quenlor科举vire1.5.5": the prefix and the version with no blank between.
std::string WindowCaption();

// The error box text for a bank that could not be opened, chosen by the
// failure's message.
std::string BankOpenFailureText(std::string_view failureMessage);

// The addresses the window opens, deciphered from the program's constants,
// each replaceable through the environment (QLQUERY_START_PAGE,
// QLQUERY_SEARCH_URL, QLQUERY_HOME_PAGE). A constant naming a plain file
// (no scheme) means that file in the application directory, as a file URL.
struct WindowAddresses {
    std::string startPage;
    bool startPageIsOwn = false;  // the program's own start.htm, not one from the environment
    std::string searchTemplate;   // an address with exactly one "%s" for the keyword
    std::string homePage;
    std::string surveyPage;
};

// Reads the environment; call once at start-up. appDir ends with '/'.
WindowAddresses LoadWindowAddresses(const std::string& appDir);

// The update information file on the project's update server; the release
// date of this build as the upgrade compares it.
inline constexpr std::string_view UpdateInfoFileURL = "https://qlquery.org/qnlr/update.inf";
inline constexpr std::string_view UpdateVersionDate = ReleaseDate;
// UpdateInfoFileURL, or QLQUERY_UPDATE_URL when that is set.
std::string UpdateInfoAddress();
// The key release information files must be signed with: the one built in,
// or QLQUERY_UPDATE_KEY (standard base64 of 32 bytes) when that is set. A
// value that is no such key is reported and the built-in key kept.
upgrade::ReleasePublicKey UpdatePublicKey();

// True when the template holds "%s" exactly once.
bool IsSearchTemplate(std::string_view searchTemplate);

// The web-search address: the keyword (UTF-8, as typed) percent-encoded in
// place of the template's "%s", so blanks, "&" and "#" stay inside the query.
std::string WebSearchAddress(std::string_view searchTemplate, std::string_view keywordUtf8);

// Every byte except A-Z a-z 0-9 - . _ ~ (and '/' when keepSlash) as %XX.
std::string PercentEncode(std::string_view bytes, bool keepSlash = false);

// The rotating status texts, index 0..2 (UTF-8), and the index after i:
// 0 -> 1 -> 2 -> 0.
inline constexpr int GoodSayCount = 3;
std::string GoodSayText(int index);
int NextGoodSayIndex(int index);

// The screenshot of a miss that failed on Wayland, told once in the status
// bar after the miss (the pane shows the red failure line).
inline constexpr std::string_view CaptureBusyText = "截图失败: 上一次截图还没有完成";
inline constexpr std::string_view CaptureNoScreenText = "截图失败: 无法截取屏幕";
inline constexpr std::string_view CapturePortalUnreachableText = "截图失败: 桌面的截图服务无法使用";
inline constexpr std::string_view CapturePortalRefusedText = "截图失败: 桌面拒绝了截图";
inline constexpr std::string_view CapturePictureUnusableText = "截图失败: 桌面给出的截图无法读取";
inline constexpr std::string_view CaptureSaveFailedText = "截图失败: ";

}  // namespace ql
