// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSettings.h"

#include <algorithm>

namespace ql {
namespace {

// Overlap of two spans, in 64 bits: a placement from the file may hold any
// 32-bit numbers, and their sums must not wrap.
std::int64_t Overlap(std::int64_t start1, std::int64_t length1, std::int64_t start2, std::int64_t length2)
{
    // Spans that do not meet give 0. For example, 0..100 and 80..200 give min(100, 200) - max(0,
    // 80) = 20.
    return std::max<std::int64_t>(0, std::min(start1 + length1, start2 + length2) - std::max(start1, start2));
}

// A span of the given length placed within the area's span, moved as little as needed.
std::int32_t WithinSpan(std::int32_t start, std::int32_t length, std::int32_t areaStart, std::int32_t areaLength)
{
    // This is the last start at which the span still ends inside the area. When the span is longer
    // than the area, last equals areaStart and the span is pinned there. For example, an area of
    // 0..1920 with length 800 and start 1500 gives last 1120, so the start becomes 1120.
    const std::int64_t last = std::int64_t(areaStart) + std::max<std::int64_t>(0, std::int64_t(areaLength) - length);
    return std::int32_t(std::clamp<std::int64_t>(start, areaStart, last));
}

}  // namespace

WindowPlacement KeptOnScreen(const WindowPlacement& placement, const std::vector<ScreenArea>& screens)
{
    WindowPlacement kept = placement;
    // The minimum is applied first, so a zero-sized placement from the file can still overlap a
    // screen.
    kept.width = std::max(kept.width, MainWindowMinWidth);
    kept.height = std::max(kept.height, MainWindowMinHeight);
    if (screens.empty())
        return kept;
    // Only a strictly larger share replaces best, so ties go to the earlier screen, and a window
    // on no screen stays with the first.
    const ScreenArea* best = &screens.front();
    std::int64_t bestShare = 0;
    for (const ScreenArea& s : screens) {
        const std::int64_t share =
            Overlap(kept.left, kept.width, s.left, s.width) * Overlap(kept.top, kept.height, s.top, s.height);
        if (share > bestShare) {
            best = &s;
            bestShare = share;
        }
    }
    // The minimum wins when the area is smaller than it; WithinSpan then pins the window to the
    // area's start.
    kept.width = std::max(std::min(kept.width, best->width), MainWindowMinWidth);
    kept.height = std::max(std::min(kept.height, best->height), MainWindowMinHeight);
    kept.left = WithinSpan(kept.left, kept.width, best->left, best->width);
    kept.top = WithinSpan(kept.top, kept.height, best->top, best->height);
    return kept;
}

WindowSettings WindowSettingsFrom(const TIniOptions& options)
{
    WindowSettings settings;
    // The braces fill WindowPlacement in member order: top, left, height, width.
    settings.placement = {options.Top, options.Left, options.Height, options.Width};
    settings.checkedMode = SearchTypeToMode(options.SearchType);
    settings.autoCapture = options.AutoPrintScreen;
    // A file without the key starts with the option off.
    settings.searchAsYouType = options.SearchAsYouType.value_or(false);
    return settings;
}

void SaveWindowSettings(TIniOptions& options, const std::string& fileName, const WindowPlacement& placement,
                        SearchMode searchMode, bool autoCapture, std::optional<bool> searchAsYouType)
{
    // Reloading overwrites the other fields of options with what the file holds now. A missing
    // file leaves them as they are.
    options.LoadFromFile(fileName);
    options.Top = placement.top;
    options.Left = placement.left;
    options.Height = placement.height;
    options.Width = placement.width;
    options.SearchType = SearchModeToType(searchMode);
    options.AutoPrintScreen = autoCapture;
    // Without a value, whatever LoadFromFile left (a value or nothing) is written back unchanged.
    if (searchAsYouType)
        options.SearchAsYouType = searchAsYouType;
    options.SaveToFile(fileName);
}

}  // namespace ql
