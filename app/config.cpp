#include "app/config.h"

#include "platform/GbkChar.h"
#include "platform/Hex.h"
#include "platform/IniFile.h"

#include <sys/stat.h>

namespace ql {
namespace {

constexpr const char* SectionWin = "Win";
constexpr const char* SectionOption = "Option";
constexpr const char* SectionGoogle = "Google";

constexpr const char* DefaultCode = "Zq7TkLm2Wd9XbR4pNc8VhY3sFg6JuA1e";
// A value read is cut at this many bytes, as by a 2048-byte read buffer.
constexpr size_t MaxStringBytes = 2047;

// A 32-bit integer in decimal, or in hexadecimal after "$" ("$FFFFFFFF" is
// -1), with an optional sign; leading blanks are allowed, nothing may follow.
std::optional<std::int32_t> ParseInteger(std::string_view s)
{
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
    const std::int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t value = 0;
    for (char c : s) {
        const int d = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + d;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t ReadInteger(const IniFile& ini, const char* section, const char* key,
                         std::int32_t fallback)
{
    std::string text = ini.ReadString(section, key).value_or("");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 1)[0] = '$';  // "0x10" -> "$10"
    return ParseInteger(text).value_or(fallback);
}

bool ReadBool(const IniFile& ini, const char* section, const char* key, bool fallback)
{
    return ReadInteger(ini, section, key, fallback ? 1 : 0) != 0;
}

std::string ReadText(const IniFile& ini, const char* section, const char* key,
                     const char* fallback)
{
    // Cut at a character boundary, so that no half GBK character is kept.
    std::string text = ini.ReadString(section, key).value_or(fallback);
    text.resize(GbkWholeCharPrefix(text, MaxStringBytes));
    return text;
}

void WriteText(IniFile& ini, const char* section, const char* key, const std::string& value)
{
    if (!ini.WriteString(section, key, value))
        throw IniWriteError("Unable to write to " + ini.FileName());
}

void WriteInteger(IniFile& ini, const char* section, const char* key, std::int32_t value)
{
    WriteText(ini, section, key, std::to_string(value));
}

void WriteBool(IniFile& ini, const char* section, const char* key, bool value)
{
    WriteText(ini, section, key, value ? "1" : "0");
}

bool IsExistingFile(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void TIniOptions::LoadFromFile(const std::string& FileName)
{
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
    Top = ReadInteger(*ini, SectionWin, "Top", 120);
    Left = ReadInteger(*ini, SectionWin, "Left", 284);
    Height = ReadInteger(*ini, SectionWin, "Height", 517);
    Width = ReadInteger(*ini, SectionWin, "Width", 565);
    AlphaValue = ReadInteger(*ini, SectionWin, "AlphaValue", 10);
    SearchType = ReadInteger(*ini, SectionOption, "SearchType", 0);
    AutoSendToQQ = ReadBool(*ini, SectionOption, "AutoSendToQQ", false);
    UseGoogle = ReadBool(*ini, SectionOption, "UseGoogle", false);
    AutoPrintScreen = ReadBool(*ini, SectionOption, "AutoPrintScreen", false);
    Code = ReadText(*ini, SectionGoogle, "Code", DefaultCode);
    ResultCount = ReadInteger(*ini, SectionGoogle, "ResultCount", 10);
}

void TIniOptions::WriteTo(IniFile* ini)
{
    if (!ini)
        return;
    WriteInteger(*ini, SectionWin, "Top", Top);
    WriteInteger(*ini, SectionWin, "Left", Left);
    WriteInteger(*ini, SectionWin, "Height", Height);
    WriteInteger(*ini, SectionWin, "Width", Width);
    WriteInteger(*ini, SectionWin, "AlphaValue", AlphaValue);
    WriteInteger(*ini, SectionOption, "SearchType", SearchType);
    WriteBool(*ini, SectionOption, "AutoSendToQQ", AutoSendToQQ);
    WriteBool(*ini, SectionOption, "UseGoogle", UseGoogle);
    WriteBool(*ini, SectionOption, "AutoPrintScreen", AutoPrintScreen);
    WriteText(*ini, SectionGoogle, "Code", Code);
    WriteInteger(*ini, SectionGoogle, "ResultCount", ResultCount);
}

TIniOptions& IniOptions()
{
    static TIniOptions options;
    return options;
}

std::optional<std::uint8_t> SearchTypeToMode(std::int32_t searchType)
{
    switch (searchType) {
    case 0: return 0;  // Chinese characters
    case 1: return 2;  // full pinyin
    case 2: return 1;  // pinyin initials
    default: return std::nullopt;
    }
}

std::int32_t SearchModeToType(std::uint8_t searchMode)
{
    switch (searchMode) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

}  // namespace ql
