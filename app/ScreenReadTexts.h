// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window says about reading the question off the screen (UTF-8).

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view ReadScreenCaption = "识别屏幕题目";
inline constexpr std::string_view ReadScreenMenuCaption = "识别屏幕题目(&O)";
inline constexpr std::string_view PickRegionMenuCaption = "选择识别区域(&G)...";
inline constexpr std::string_view WatchMenuCaption = "自动识别(&W)";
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
// Why a key may not be the hotkey (HotkeyRules), keys in the desktop's notation.
inline constexpr std::string_view HoldModifierAdvice = "请同时按住 Ctrl、Alt 或 Win 键 (只按 Shift 不行)";
inline std::string HotkeyTypesTextText(std::string_view keys)
{
    return "快捷键 " + std::string(keys) + " 会在其他程序里输入文字, " + std::string(HoldModifierAdvice);
}
inline std::string HotkeyMovesCaretText(std::string_view keys)
{
    return "快捷键 " + std::string(keys) + " 会在其他程序里移动光标或改动文字, " + std::string(HoldModifierAdvice);
}
inline std::string HotkeyNeedsModifierText(std::string_view keys)
{
    return "快捷键 " + std::string(keys) + " 不能单独使用 (只有 F1-F24、Pause、Print 可以), " +
           std::string(HoldModifierAdvice);
}
inline constexpr std::string_view HotkeyModifierOnlyText = "请在 Ctrl、Alt、Shift、Win 之外再按一个键";
inline std::string HotkeyCannotGrabText(std::string_view keys)
{
    return "快捷键 " + std::string(keys) + " 无法注册为全局快捷键, 请换一个";
}
// config.ini names a key that may not be the hotkey: the default is taken instead.
inline std::string ConfigHotkeyRefusedText(std::string_view reason, std::string_view defaultKeys)
{
    return "config.ini 中的识别快捷键不能使用 (" + std::string(reason) + "), 已改用 " + std::string(defaultKeys);
}

inline std::string ReadFailureText(std::string_view message) { return "识别失败: " + std::string(message); }

}  // namespace ql
