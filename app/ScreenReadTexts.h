#pragma once

// What the window says about reading the question off the screen (UTF-8).

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view ReadScreenCaption = "识别屏幕题目";
inline constexpr std::string_view ReadScreenMenuCaption = "识别屏幕题目(&O)";
inline constexpr std::string_view PickRegionMenuCaption = "选择识别区域(&G)...";
inline constexpr std::string_view HotkeyMenuCaption = "识别快捷键(&H)...";
inline constexpr std::string_view HotkeyDialogPrompt = "按下新的快捷键 (清空则不用快捷键):";
inline constexpr std::string_view ReadingStatusText = "正在识别...";
inline constexpr std::string_view NothingReadStatusText = "未识别到文字";
inline constexpr std::string_view ScreenGrabFailedText = "无法截取屏幕";
inline constexpr std::string_view HotkeyUnavailableText =
    "此桌面不允许程序注册全局快捷键: 请在桌面的快捷键设置里把快捷键绑定到命令 qlquery --read-screen (见帮助), "
    "或用工具菜单或关键字旁的按钮识别屏幕题目";

inline std::string HotkeyTakenText(std::string_view keys)
{
    return "快捷键 " + std::string(keys) + " 已被其他程序占用, 请换一个";
}
inline std::string HotkeyUnknownText(std::string_view keys)
{
    return "键盘上没有快捷键 " + std::string(keys) + " 的按键, 请换一个";
}
inline std::string ReadFailureText(std::string_view message) { return "识别失败: " + std::string(message); }

}  // namespace ql
