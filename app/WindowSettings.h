// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the main window takes from config.ini at start-up and gives back at
// the end. The window only reads and sets its widgets; the rules are here.

#include "app/config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql {

// The main window is never smaller than this.
constexpr std::int32_t MainWindowMinWidth = 340;
constexpr std::int32_t MainWindowMinHeight = 220;

struct WindowPlacement {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
};

// The part of one screen that windows may use (without panels and docks).
struct ScreenArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The placement from the file, kept on a screen: the window goes to the
// screen holding most of it (the first screen, the primary, when it is on
// none), is no larger than that screen's area nor smaller than the minimum,
// and is moved as little as needed to lie within the area. A settings file
// edited by hand or by someone else can then neither size the window beyond
// any screen nor put it where nobody can reach it. Without screens the
// placement only gets the minimum size.
WindowPlacement KeptOnScreen(const WindowPlacement& placement, const std::vector<ScreenArea>& screens);

struct WindowSettings {
    WindowPlacement placement;
    // The search mode to start in with its menu item checked; none when the
    // file's SearchType is unknown: mode 0 then, and no item checked.
    std::optional<SearchMode> checkedMode;
    bool autoCapture = false;
    bool searchAsYouType = false;
};

// The settings as loaded into options.
WindowSettings WindowSettingsFrom(const TIniOptions& options);

// Reloads the file (so keys the window does not own keep what the file
// holds now), sets the window's keys and writes all keys back. The search-as-
// you-type key is written only when searchAsYouType is given (the player
// set the option); otherwise it stays as the file has it, or absent. Throws
// IniWriteError when the file cannot be written.
void SaveWindowSettings(TIniOptions& options, const std::string& fileName, const WindowPlacement& placement,
                        SearchMode searchMode, bool autoCapture, std::optional<bool> searchAsYouType = std::nullopt);

}  // namespace ql
