#include "app/WindowSettings.h"

namespace ql {

WindowSettings WindowSettingsFrom(const TIniOptions& options)
{
    WindowSettings settings;
    settings.placement = {options.Top, options.Left, options.Height, options.Width};
    settings.checkedMode = SearchTypeToMode(options.SearchType);
    settings.autoCapture = options.AutoPrintScreen;
    return settings;
}

void SaveWindowSettings(TIniOptions& options, const std::string& fileName, const WindowPlacement& placement,
                        SearchMode searchMode, bool autoCapture)
{
    options.LoadFromFile(fileName);
    options.Top = placement.top;
    options.Left = placement.left;
    options.Height = placement.height;
    options.Width = placement.width;
    options.SearchType = SearchModeToType(searchMode);
    options.AutoPrintScreen = autoCapture;
    options.SaveToFile(fileName);
}

}  // namespace ql
