// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenReadSettings.h"

#include "app/IniWriteError.h"
#include "platform/IniFile.h"

#include <charconv>

namespace ql {
namespace {

// Loading and saving share these names, so renaming one makes values already stored be ignored.
constexpr std::string_view LeftKey = "RegionLeft";
constexpr std::string_view TopKey = "RegionTop";
constexpr std::string_view WidthKey = "RegionWidth";
constexpr std::string_view HeightKey = "RegionHeight";
constexpr std::string_view HotkeyKey = "Hotkey";
constexpr std::string_view WatchKey = "Watch";

// from_chars must consume the whole text. "12px", " 12", "+12" or an out-of-range number all yield
// nullopt rather than a partial value.
std::optional<int> ReadInt(const IniFile& ini, std::string_view key)
{
    const auto text = ini.ReadString(ScreenReadSection, key);
    if (!text)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

void Write(IniFile& ini, std::string_view key, std::string_view value)
{
    // WriteString's false becomes an IniWriteError naming the file, which ends the calling save at
    // this key.
    if (!ini.WriteString(ScreenReadSection, key, value))
        throw IniWriteError("Unable to write to " + ini.FileName());
}

}  // namespace

ScreenReadSettings LoadScreenReadSettings(const std::string& configFile)
{
    const IniFile ini(configFile);
    ScreenReadSettings settings;
    const auto left = ReadInt(ini, LeftKey);
    const auto top = ReadInt(ini, TopKey);
    const auto width = ReadInt(ini, WidthKey);
    const auto height = ReadInt(ini, HeightKey);
    // All four keys must parse and the size must be positive, or no region is kept. Width 0 drops
    // the whole region, while negative left or top values are accepted.
    if (left && top && width && height && *width > 0 && *height > 0)
        settings.region = ScreenRegion{*left, *top, *width, *height};
    // A Hotkey key that is present but empty is kept as empty, meaning no hotkey. Only a missing
    // key keeps the default.
    if (const auto hotkey = ini.ReadString(ScreenReadSection, HotkeyKey))
        settings.hotkey = *hotkey;
    // Only the exact text "1" turns watching on; a missing key or any other text means off.
    settings.watch = ini.ReadString(ScreenReadSection, WatchKey) == "1";
    return settings;
}

void SaveScreenRegion(const std::string& configFile, const ScreenRegion& region)
{
    IniFile ini(configFile);
    // Each Write throws on failure, so keys after a failed one are not attempted.
    Write(ini, LeftKey, std::to_string(region.left));
    Write(ini, TopKey, std::to_string(region.top));
    Write(ini, WidthKey, std::to_string(region.width));
    Write(ini, HeightKey, std::to_string(region.height));
}

void SaveScreenReadHotkey(const std::string& configFile, std::string_view hotkey)
{
    IniFile ini(configFile);
    Write(ini, HotkeyKey, hotkey);
}

void SaveScreenReadWatch(const std::string& configFile, bool watch)
{
    IniFile ini(configFile);
    // The value is stored as "1" or "0" to match the "1" test that loading applies.
    Write(ini, WatchKey, watch ? "1" : "0");
}

}  // namespace ql
