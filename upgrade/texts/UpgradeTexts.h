// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace ql::upgrade {

// The languages of the upgrade texts, numbered 1 to 29 in table order.
enum class TauVevuVavividuLanguage : int {
    wlAuto = 0,
    wlEnglish,
    wlRussian,
    wlGerman,
    wlFrench,
    wlSpanish,
    wlPortuguese,
    wlPortugueseBrazilian,
    wlItalian,
    wlDutch,
    wlDanish,
    wlSwedish,
    wlFinnish,
    wlEstonian,
    wlUkrainian,
    wlPolish,
    wlCzech,
    wlHungarian,
    wlRomanian,
    wlCatalan,
    wlBasque,
    wlAfrikaans,
    wlChineseTraditional,
    wlChineseSimplified,
    wlIndonesian,
    wlMalay,
    wlIcelandic,
    wlTurkish,
    wlNorwegian,
    wlSlovak,
};

inline constexpr int kLanguageCount = 29;
// Entries every language of the table carries.
inline constexpr int kTextCount = 31;

// The entries of the text table, by what they say.
enum TauText : int {
    txCaption = 0,          // of the upgrade's boxes and forms
    txWizardTitle = 1,      // while downloading
    txWizardTitleDone = 2,  // at the end
    txCurrentFile = 3,      // group box
    txAllFiles = 4,         // group box
    txDownloadingFrom = 5,  // above the address
    txFileSize = 6,         // %.1f KB
    txTransferRate = 7,     // %.1f KB/s
    txTimeLeft = 8,         // %d:%.2d:%.2d
    txFileCounter = 9,      // %d of %d
    txFinishedNote = 10,    // %s: the program's title
    txPasswordCaption = 11,
    txUserName = 12,
    txPassword = 13,
    txYes = 14,
    txNo = 15,
    txOk = 16,
    txCancel = 17,
    txNext = 18,
    txLater = 19,
    txWarning = 20,
    txError = 21,               // caption of the lost-file question
    txPreparing = 22,           // time left before the first progress
    txNewVersionQuestion = 23,  // %s title, %s release notes block
    txNoUpdate = 24,
    txNoInfoFile = 25,
    txHostUnreachable = 26,  // %s: "http://" + host
    txAbortQuestion = 27,
    txLostFile = 28,         // %s: file name
    txPasswordRequest = 29,  // %s: file name
    txConnectionLost = 30,
};

// Entries added after those: English, Simplified and Traditional Chinese; the
// other languages show the English text.
inline constexpr int kTextOutputFailed = kTextCount;            // %s the file, %s the system's reason
inline constexpr int kTextUpgraderNotStarted = kTextCount + 1;  // %s the directory
// The self-upgrade program's report of an upgrade it rolled back (%s the
// reason, one of the three below: %s the file, %s the system's reason).
inline constexpr int kTextUpgradeRolledBack = kTextCount + 2;
inline constexpr int kTextCannotReplace = kTextCount + 3;
inline constexpr int kTextCannotSetAside = kTextCount + 4;
inline constexpr int kTextCannotPutInPlace = kTextCount + 5;
inline constexpr int kTextCannotWrite = kTextCount + 6;  // the upgrade's journal: %s the file, %s the reason
// A rollback that could not put every file back yet: %s why the upgrade
// stopped, %s the files not put back (one kTextCannotPutBack a line).
inline constexpr int kTextRollBackUnfinished = kTextCount + 7;
inline constexpr int kTextCannotPutBack = kTextCount + 8;  // %s the file, %s the system's reason
// A check the player asked for found an information file (%s its address)
// without a valid signature of the release key.
inline constexpr int kTextNotSigned = kTextCount + 9;
// As kTextUpgraderNotStarted, with the system's reason (%s).
inline constexpr int kTextUpgraderNotStartedWhy = kTextCount + 10;
inline constexpr int kAllTextCount = kTextCount + 11;
struct AddedText {
    const char* english;
    const char* simplified;
    const char* traditional;
};

// Text of one entry in one language (UTF-8, "\n" line breaks, printf-style
// placeholders); null for an index or language outside the table.
const char* LanguageText(TauVevuVavividuLanguage language, int index);

// The language current for the whole process; detected from the environment
// on first use.
TauVevuVavividuLanguage CurrentLanguage();
// Makes a language current; wlAuto detects it again.
void SetCurrentLanguage(TauVevuVavividuLanguage language);
// First identifier of the language's text block (41000 + 50 x (number - 1)),
// the numbering the texts have always been stored under.
int BaseIdentifier();

// Windows language numbers stand in for the system language: the locale name
// (LC_ALL, else LC_MESSAGES, else LANG) becomes a language identifier whose
// low 10 bits are the primary language and the bits above the sublanguage.
uint16_t LanguageIdFromLocale(std::string_view locale);
TauVevuVavividuLanguage LanguageFromId(uint16_t languageId);
std::string SystemLocaleName();
// Chooses the language from the system and makes it current.
TauVevuVavividuLanguage DetectLanguage();

// Text of the index in the current language; empty outside the table.
std::string Text(int index);

namespace detail {
std::string FormatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* FormatArg(const std::string& s) { return s.c_str(); }
inline const char* FormatArg(const char* s) { return s; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
T FormatArg(T v)
{
    return v;
}
}  // namespace detail

// Text of the index formatted with the arguments (%d takes int, %.1f double,
// %s text).
template <typename... Args>
std::string FormatText(int index, const Args&... args)
{
    const std::string format = Text(index);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return detail::FormatPrintf(format.c_str(), detail::FormatArg(args)...);
#pragma GCC diagnostic pop
}

}  // namespace ql::upgrade
