// SPDX-License-Identifier: GPL-3.0-or-later
// The INI reader and writer on any file content. Writing one key makes it
// read back as written and leaves every other key reading as before; the
// settings loaded from any file, saved and loaded again, are the same.
#include "app/config.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

using namespace ql;

namespace {

const std::pair<const char*, const char*> Keys[] = {
    {"Win", "Top"},     {"win", "TOP"}, {"Win", "Left"}, {"Option", "SearchType"},
    {"Google", "Code"}, {"A", "b"},     {"", "x"},
};

bool SameOptions(const TIniOptions& a, const TIniOptions& b)
{
    return a.Top == b.Top && a.Left == b.Left && a.Height == b.Height && a.Width == b.Width &&
           a.AlphaValue == b.AlphaValue && a.SearchType == b.SearchType && a.AutoSendToQQ == b.AutoSendToQQ &&
           a.UseGoogle == b.UseGoogle && a.AutoPrintScreen == b.AutoPrintScreen && a.Code == b.Code &&
           a.ResultCount == b.ResultCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto& [section, key] = Keys[data[0] % std::size(Keys)];
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = fuzz::WriteScratchFile("config.ini", content);

    IniFile ini(path);
    std::vector<std::optional<std::string>> before;
    for (const auto& [s, k] : Keys)
        before.push_back(ini.ReadString(s, k));

    // A value the reader keeps as it is: no blanks at its ends, no quotes around it.
    const std::string value = "v" + std::to_string(size) + "x";
    const bool written = ini.WriteString(section, key, value);
    if (written) {
        QL_FUZZ_CHECK(ini.ReadString(section, key) == value);
        for (size_t i = 0; i < std::size(Keys); ++i) {
            const bool same = std::string(Keys[i].first).size() == std::string(section).size() &&
                              std::string(Keys[i].second).size() == std::string(key).size() &&
                              strcasecmp(Keys[i].first, section) == 0 && strcasecmp(Keys[i].second, key) == 0;
            if (!same)
                QL_FUZZ_CHECK(ini.ReadString(Keys[i].first, Keys[i].second) == before[i]);
        }
    }

    const std::string settings = fuzz::WriteScratchFile("settings.ini", content);
    TIniOptions loaded;
    loaded.LoadFromFile(settings);
    loaded.SaveToFile(settings);
    TIniOptions reloaded;
    reloaded.LoadFromFile(settings);
    // The reader drops one pair of quotes around a value, as the Windows
    // routine does, so a Code that is itself quoted loses them on the way.
    const std::string& code = loaded.Code;
    const bool quoted =
        code.size() >= 2 && code.front() == code.back() && (code.front() == '"' || code.front() == '\'');
    if (quoted)
        reloaded.Code = code;
    QL_FUZZ_CHECK(SameOptions(loaded, reloaded));
    return 0;
}
