// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tool's settings, kept in config.ini in the application directory.

#include "app/IniWriteError.h"
#include "questionbank/SearchMode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ql {

class IniFile;

// One field per key of config.ini, in the file's order. A new object is
// empty (numbers 0, Booleans false, Code empty); the keys' defaults apply
// only to keys missing from a file that exists.
class TIniOptions {
public:
    // [Win]
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t AlphaValue = 0;
    // [Option]
    std::int32_t SearchType = 0;  // the file's numbering, see SearchTypeToMode
    bool AutoSendToQQ = false;
    bool UseGoogle = false;
    bool AutoPrintScreen = false;
    // Not among the file's first keys: written only once the player has
    // turned the option on, so a first run's file keeps its eleven keys.
    std::optional<bool> SearchAsYouType;
    // [Google]
    std::string Code;  // GBK bytes
    std::int32_t ResultCount = 0;

    // Reads the file if it exists; otherwise leaves every field as it is.
    void LoadFromFile(const std::string& FileName);
    // Writes all eleven keys, creating the file if needed. The first key that
    // cannot be written throws IniWriteError; keys written before it stay.
    void SaveToFile(const std::string& FileName);

    // Read or write all eleven keys in order; a null file does nothing.
    void ReadFrom(const IniFile* ini);
    void WriteTo(IniFile* ini);
};

// The process's one settings object.
TIniOptions& IniOptions();

// config.ini's SearchType numbers the two pinyin modes the other way round
// from the in-memory search mode (0 characters, 1 initials, 2 full pinyin).
// Unknown SearchType values give nullopt; unknown modes give 0.
std::optional<SearchMode> SearchTypeToMode(std::int32_t searchType);
std::int32_t SearchModeToType(SearchMode searchMode);

}  // namespace ql
