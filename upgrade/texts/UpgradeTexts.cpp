// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/texts/UpgradeTexts.h"

#include "platform/AsciiCase.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ql::upgrade {

using TextBlock = std::array<const char*, kTextCount>;
// Defined in UpgradeTextTable.cpp, one block per language in table order.
extern const std::array<TextBlock, kLanguageCount> kUpgradeTexts;
// Defined in UpgradeTextTable.cpp.
extern const std::array<AddedText, kAllTextCount - kTextCount> kAddedTexts;

namespace {

// Windows primary language of each table entry, in table order.
constexpr std::array<uint16_t, kLanguageCount> kPrimaryLanguage = {
    0x09, 0x19, 0x07, 0x0C, 0x0A, 0x16, 0x16, 0x10, 0x13, 0x06, 0x1D, 0x0B, 0x25, 0x22, 0x15,
    0x05, 0x0E, 0x18, 0x03, 0x2D, 0x36, 0x04, 0x04, 0x21, 0x3E, 0x0F, 0x1F, 0x14, 0x1B,
};

// The primary language fills the low 10 bits and the sublanguage sits above them. For example,
// primary 0x04 with sub 2 gives 0x04 | 0x800 = 0x804.
constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub) { return uint16_t(primary | (sub << 10)); }

// ISO 639 language codes of the locale names, with the Windows primary
// language they stand for. Territories that pick a sublanguage the texts
// depend on are handled in LanguageIdFromLocale.
struct LocaleLanguage {
    const char* code;
    uint16_t primary;
};
// The codes are matched exactly against the lower-cased language part of the locale. The scan does
// not stop at a match, so a code listed twice would take its last entry.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en", 0x09},
    {"ru", 0x19},
    {"de", 0x07},
    {"fr", 0x0C},
    {"es", 0x0A},
    {"pt", 0x16},
    {"it", 0x10},
    {"nl", 0x13},
    {"da", 0x06},
    {"sv", 0x1D},
    {"fi", 0x0B},
    {"et", 0x25},
    {"uk", 0x22},
    {"pl", 0x15},
    {"cs", 0x05},
    {"hu", 0x0E},
    {"ro", 0x18},
    {"ca", 0x03},
    {"eu", 0x2D},
    {"af", 0x36},
    {"zh", 0x04},
    {"id", 0x21},
    {"ms", 0x3E},
    {"is", 0x0F},
    {"tr", 0x1F},
    {"nb", 0x14},
    {"nn", 0x14},
    {"no", 0x14},
    {"sk", 0x1B},
    // Languages outside the table keep their own number so they fall to English.
    {"ja", 0x11},
    {"ko", 0x12},
    {"el", 0x08},
    {"he", 0x0D},
    {"ar", 0x01},
    {"th", 0x1E},
};

// This holds the current language's number, from 1 to kLanguageCount.
std::atomic<int> g_current{0};  // 0: not detected yet

}  // namespace

// Language n reads block n - 1 of the table. Indices from kTextCount upward read kAddedTexts,
// where only the two Chinese languages have their own text and every other language gets the
// English one. wlAuto (0), numbers past the table, and indices outside 0..kAllTextCount - 1 give
// null.
const char* LanguageText(TauVevuVavividuLanguage language, int index)
{
    const int n = static_cast<int>(language);
    if (n < 1 || n > kLanguageCount || index < 0 || index >= kAllTextCount)
        return nullptr;
    if (index < kTextCount)
        return kUpgradeTexts[size_t(n - 1)][size_t(index)];
    const AddedText& added = kAddedTexts[size_t(index - kTextCount)];
    if (language == TauVevuVavividuLanguage::wlChineseSimplified)
        return added.simplified;
    if (language == TauVevuVavividuLanguage::wlChineseTraditional)
        return added.traditional;
    return added.english;
}

// For example, "pt_BR.UTF-8" becomes name "pt_br", code "pt" and territory "br". That gives sub 1,
// so the result is MakeLangId(0x16, 1) = 0x416.
uint16_t LanguageIdFromLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    const std::string name = LowerAscii(locale.substr(0, locale.find_first_of(".@")));
    const std::string code = name.substr(0, name.find_first_of("_-"));
    // The territory is everything after the first '_' or '-', and it is empty when there is none.
    const std::string territory = name.size() > code.size() ? name.substr(code.size() + 1) : std::string();

    uint16_t primary = 0;
    for (const LocaleLanguage& l : kLocaleLanguages)
        if (code == l.code)
            primary = l.primary;
    // An empty locale yields an empty code, which matches nothing and gives 0.
    if (primary == 0)
        return 0;  // "C", "POSIX" and the unknown

    uint16_t sub = 1;
    if (code == "pt")
        sub = territory == "br" ? 1 : 2;
    else if (code == "zh") {
        // Territories that write traditional characters; mainland, Singapore
        // and a bare "zh" write simplified ones.
        if (territory == "tw")
            sub = 1;
        else if (territory == "hk")
            sub = 3;
        else if (territory == "mo")
            sub = 5;
        else
            sub = 2;
    }
    return MakeLangId(primary, sub);
}

// This reverses LanguageIdFromLocale. Portuguese with sub 1 is Brazilian and any other sub is
// European. Chinese with sub 2 is simplified and any other is traditional. A primary outside
// kPrimaryLanguage, including 0, falls to English.
TauVevuVavividuLanguage LanguageFromId(uint16_t languageId)
{
    const uint16_t primary = languageId & 0x3FF;
    const uint16_t sub = languageId >> 10;
    if (primary == 0x16)
        return sub == 1 ? TauVevuVavividuLanguage::wlPortugueseBrazilian : TauVevuVavividuLanguage::wlPortuguese;
    if (primary == 0x04)
        return sub == 2 ? TauVevuVavividuLanguage::wlChineseSimplified : TauVevuVavividuLanguage::wlChineseTraditional;
    for (int i = 0; i < kLanguageCount; ++i)
        if (kPrimaryLanguage[size_t(i)] == primary)
            return TauVevuVavividuLanguage(i + 1);
    return TauVevuVavividuLanguage::wlEnglish;
}

std::string SystemLocaleName()
{
    // The first variable that is set and not empty wins, so an empty LC_ALL passes on to
    // LC_MESSAGES.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return {};
}

TauVevuVavividuLanguage DetectLanguage()
{
    const TauVevuVavividuLanguage language = LanguageFromId(LanguageIdFromLocale(SystemLocaleName()));
    // This always overwrites the current language, including one set by SetCurrentLanguage.
    g_current = static_cast<int>(language);
    return language;
}

TauVevuVavividuLanguage CurrentLanguage()
{
    if (g_current == 0)
        return DetectLanguage();
    return TauVevuVavividuLanguage(g_current.load());
}

void SetCurrentLanguage(TauVevuVavividuLanguage language)
{
    const int n = static_cast<int>(language);
    // wlAuto and any number outside the table detect the language again instead of being stored.
    if (n < 1 || n > kLanguageCount)
        DetectLanguage();
    else
        g_current = n;
}

// For example, Russian (2) gives 41000 + 50 = 41050.
int BaseIdentifier() { return 41000 + 50 * (static_cast<int>(CurrentLanguage()) - 1); }

std::string Text(int index)
{
    const char* text = LanguageText(CurrentLanguage(), index);
    return text ? text : std::string();
}

namespace detail {

// Formatting takes two passes. The first vsnprintf, with a null buffer, only measures the length,
// and the second writes into a buffer one byte longer for the terminator. The va_copy is needed
// because the first pass uses up the argument list. A length of zero or an encoding error (n ≤ 0)
// returns an empty string.
std::string FormatPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(size_t(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        // Only the n characters are kept, so the terminator is left out of the string.
        out.assign(buf.data(), size_t(n));
    }
    va_end(again);
    return out;
}

}  // namespace detail

}  // namespace ql::upgrade
