#pragma once

// What the main window takes from config.ini at start-up and gives back at
// the end. The window only reads and sets its widgets; the rules are here.

#include "app/config.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ql {

struct WindowPlacement {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
};

struct WindowSettings {
    WindowPlacement placement;
    // The search mode to start in with its menu item checked; none when the
    // file's SearchType is unknown: mode 0 then, and no item checked.
    std::optional<SearchMode> checkedMode;
    bool autoCapture = false;
};

// The settings as loaded into options.
WindowSettings WindowSettingsFrom(const TIniOptions& options);

// Reloads the file (so keys the window does not own keep what the file
// holds now), sets the window's keys and writes all keys back. Throws
// IniWriteError when the file cannot be written.
void SaveWindowSettings(TIniOptions& options, const std::string& fileName, const WindowPlacement& placement,
                        SearchMode searchMode, bool autoCapture);

}  // namespace ql
