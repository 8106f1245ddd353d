// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/config.h"

#include "platform/GbkChar.h"
#include "platform/Hex.h"
#include "platform/IniFile.h"

#include <sys/stat.h>
#include <variant>

namespace ql {
namespace {

constexpr const char* SectionWin = "Win";
constexpr const char* SectionOption = "Option";
constexpr const char* SectionGoogle = "Google";
constexpr const char* SearchAsYouTypeKey = "SearchAsYouType";

constexpr const char* DefaultCode = "Zq7TkLm2Wd9XbR4pNc8VhY3sFg6JuA1e";
// A value read is cut at this many bytes, as by a 2048-byte read buffer.
constexpr size_t MaxStringBytes = 2047;

// A 32-bit integer in decimal, or in hexadecimal after "$" ("$FFFFFFFF" is
// -1), with an optional sign; leading blanks are allowed, nothing may follow.
std::optional<std::int32_t> ParseInteger(std::string_view s)
{
    // Only spaces are skipped; a tab makes the number invalid.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const bool hex = !s.empty() && s.front() == '$';
    if (hex)
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    // Decimal allows 2147483647, or 2147483648 with a minus sign. Hex allows up to FFFFFFFF, which
    // the final cast wraps to a negative number.
    const std::int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t value = 0;
    for (char c : s) {
        const int d = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + d;
        // Checking after each digit keeps value at most limit * 16 + 15, so the 64-bit sum never
        // overflows.
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // For example, "$FFFFFFFF" gives 4294967295, which as uint32 then int32 is -1. "-2147483648"
    // negates to exactly INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t ReadInteger(const IniFile& ini, const char* section, const char* key, std::int32_t fallback)
{
    std::string text = ini.ReadString(section, key).value_or("");
    // "0x10" becomes "x10" after the erase, and "$10" after the assignment, which reads as 16. A
    // missing key reads as "", which fails to parse and gives the fallback.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 1)[0] = '$';  // "0x10" -> "$10"
    return ParseInteger(text).value_or(fallback);
}

bool ReadBool(const IniFile& ini, const char* section, const char* key, bool fallback)
{
    // Any non-zero number reads as true; text that does not parse gives the fallback.
    return ReadInteger(ini, section, key, fallback ? 1 : 0) != 0;
}

std::string ReadText(const IniFile& ini, const char* section, const char* key, const char* fallback)
{
    // Cut at a character boundary, so that no half GBK character is kept.
    std::string text = ini.ReadString(section, key).value_or(fallback);
    // The fallback also applies when the key is missing, and it is cut the same way.
    text.resize(GbkWholeCharPrefix(text, MaxStringBytes));
    return text;
}

void WriteText(IniFile& ini, const char* section, const char* key, const std::string& value)
{
    if (ini.WriteString(section, key, value))
        return;
    // The refusal reason and the "not saved" sentence are added only when LinkRefusal has
    // something to say.
    std::string message = "Unable to write to " + ini.FileName();
    if (!ini.LinkRefusal().empty())
        message += ": " + ini.LinkRefusal() + ". The settings were not saved.";
    throw IniWriteError(message);
}

void WriteInteger(IniFile& ini, const char* section, const char* key, std::int32_t value)
{
    // Plain decimal, which ParseInteger reads back.
    WriteText(ini, section, key, std::to_string(value));
}

void WriteBool(IniFile& ini, const char* section, const char* key, bool value)
{
    WriteText(ini, section, key, value ? "1" : "0");
}

// Every key of the file, in the file's order: section, key, field and the
// default a missing key reads as. Reading and writing both walk this table.
struct SettingKey {
    const char* section;
    const char* key;
    // The member pointer's type picks the reader and writer in the visitors below.
    std::variant<std::int32_t TIniOptions::*, bool TIniOptions::*, std::string TIniOptions::*> field;
    std::int32_t defaultNumber = 0;  // numbers and Booleans
    const char* defaultText = "";    // texts
};

// Eleven entries in write order. Booleans take their default from defaultNumber != 0, and the Code
// entry passes 0 so that its text default lands in defaultText.
const SettingKey SettingKeys[] = {
    {SectionWin, "Top", &TIniOptions::Top, 120},
    {SectionWin, "Left", &TIniOptions::Left, 284},
    {SectionWin, "Height", &TIniOptions::Height, 517},
    {SectionWin, "Width", &TIniOptions::Width, 565},
    {SectionWin, "AlphaValue", &TIniOptions::AlphaValue, 10},
    {SectionOption, "SearchType", &TIniOptions::SearchType, 0},
    {SectionOption, "AutoSendToQQ", &TIniOptions::AutoSendToQQ, 0},
    {SectionOption, "UseGoogle", &TIniOptions::UseGoogle, 0},
    {SectionOption, "AutoPrintScreen", &TIniOptions::AutoPrintScreen, 0},
    {SectionGoogle, "Code", &TIniOptions::Code, 0, DefaultCode},
    {SectionGoogle, "ResultCount", &TIniOptions::ResultCount, 10},
};

// Merges the lambdas into one visitor for std::visit.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool IsExistingFile(const std::string& name)
{
    struct stat st { };
    // Only a regular file counts, so a directory of that name is treated as missing.
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void TIniOptions::LoadFromFile(const std::string& FileName)
{
    // A missing file leaves every field unchanged; the table's defaults are not applied.
    if (!IsExistingFile(FileName))
        return;
    const IniFile ini(FileName);
    ReadFrom(&ini);
}

void TIniOptions::SaveToFile(const std::string& FileName)
{
    IniFile ini(FileName);
    WriteTo(&ini);
}

void TIniOptions::ReadFrom(const IniFile* ini)
{
    if (!ini)
        return;
    for (const SettingKey& k : SettingKeys) {
        std::visit(Overloaded{
                       [&](std::int32_t TIniOptions::*field) {
                           this->*field = ReadInteger(*ini, k.section, k.key, k.defaultNumber);
                       },
                       [&](bool TIniOptions::*field) {
                           this->*field = ReadBool(*ini, k.section, k.key, k.defaultNumber != 0);
                       },
                       [&](std::string TIniOptions::*field) {
                           this->*field = ReadText(*ini, k.section, k.key, k.defaultText);
                       },
                   },
                   k.field);
    }
    // The reset comes first so a value from an earlier load does not outlive a file without the
    // key. A present key that does not parse reads as false.
    SearchAsYouType.reset();
    if (ini->ReadString(SectionOption, SearchAsYouTypeKey))
        SearchAsYouType = ReadBool(*ini, SectionOption, SearchAsYouTypeKey, false);
}

void TIniOptions::WriteTo(IniFile* ini)
{
    if (!ini)
        return;
    for (const SettingKey& k : SettingKeys) {
        std::visit(Overloaded{
                       [&](std::int32_t TIniOptions::*field) { WriteInteger(*ini, k.section, k.key, this->*field); },
                       [&](bool TIniOptions::*field) { WriteBool(*ini, k.section, k.key, this->*field); },
                       [&](std::string TIniOptions::*field) { WriteText(*ini, k.section, k.key, this->*field); },
                   },
                   k.field);
    }
    // An unset option writes no key, so a file without it stays without it.
    if (SearchAsYouType)
        WriteBool(*ini, SectionOption, SearchAsYouTypeKey, *SearchAsYouType);
}

TIniOptions& IniOptions()
{
    // A function-local static, built on the first call.
    static TIniOptions options;
    return options;
}

// SearchType in the file: 0 Chinese characters, 1 full pinyin, 2 pinyin initials.
std::optional<SearchMode> SearchTypeToMode(std::int32_t searchType)
{
    switch (searchType) {
    case 0: return SearchByChinese;
    case 1: return SearchByFullSpell;
    case 2: return SearchByInitials;
    default: return std::nullopt;
    }
}

std::int32_t SearchModeToType(SearchMode searchMode)
{
    switch (searchMode) {
    case SearchByInitials: return 2;
    case SearchByFullSpell: return 1;
    // SearchByChinese and any other mode map to 0.
    default: return 0;
    }
}

}  // namespace ql
