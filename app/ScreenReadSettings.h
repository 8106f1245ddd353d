// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings of reading the question off the screen, in config.ini's
// section [ScreenRead]: the region of the screen the game shows its question
// in, the hotkey, and whether the region is watched. Written only when the player picks a region or a key,
// so a config.ini of a player who never does keeps its first-run form.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view ScreenReadSection = "ScreenRead";
inline constexpr std::string_view DefaultScreenReadHotkey = "Ctrl+Alt+Q";

// A rectangle of the screen, in pixels from its top-left corner.
struct ScreenRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRegion&) const = default;
};

struct ScreenReadSettings {
    std::optional<ScreenRegion> region;           // none until the player picks one
    std::string hotkey{DefaultScreenReadHotkey};  // Qt's portable key text; empty: no hotkey
    bool watch = false;                           // 自动识别: Watch=1
};

// The settings in configFile; defaults for what is missing or malformed (a
// region without a positive width and height counts as none).
ScreenReadSettings LoadScreenReadSettings(const std::string& configFile);

// Each writes its keys; throws IniWriteError when the file cannot be written.
void SaveScreenRegion(const std::string& configFile, const ScreenRegion& region);
void SaveScreenReadHotkey(const std::string& configFile, std::string_view hotkey);
void SaveScreenReadWatch(const std::string& configFile, bool watch);

}  // namespace ql
