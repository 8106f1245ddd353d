// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What many tests expect alike: the release being built, the main window's
// title, and the small poem bank the window tests search with what a search
// for 明月 lists in it.

#include "tests/support/BuildVersion.h"
#include "tests/support/GbkText.h"
#include "tests/support/TestBank.h"

#include <string>
#include <vector>

namespace ql::test {

// "1.5.5", as the programs' --version and the package show it.
inline const std::string Version = BuildVersion;
// The release date as the upgrade compares it (MM/DD/YYYY) and as the
// package metadata and man pages write it (YYYY-MM-DD).
inline const std::string ReleaseDate = BuildReleaseDate;
inline const std::string ReleaseDateIso = BuildReleaseDateIso;

// The main window's title: the caption and the version with no blank between.
inline const std::string MainWindowTitle = "Quenlor科举vire" + Version;

// The same title as the pattern the tests find the window with (xdotool's
// regular expression): the Chinese part of the caption as ".*".
inline std::string MainWindowTitlePattern()
{
    std::string pattern = "Quenlor.*vire";
    for (const char c : Version) {
        if (c == '.')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A question of the window tests' bank (UTF-8) with its initials.
struct BankRow {
    const char* question;
    const char* answer;
    const char* spell;
};

// Three questions holding 明月 and one without.
inline constexpr BankRow WindowBankRows[] = {
    {"明月几时有的下一句", "把酒问青天", "MYJSYDXYJ"},
    {"床前明月光的下一句", "疑是地上霜", "CQMYGDXYJ"},
    {"海上生明月的下一句", "天涯共此时", "HSSMYDXYJ"},
    {"白日依山尽的作者", "王之涣", "BRYSJDZZ"},
};

inline void FillWindowBank(TMkSqlite& bank)
{
    for (const BankRow& row : WindowBankRows)
        AddQuestion(bank, Gbk(row.question), Gbk(row.answer), row.spell);
}

// What searching WindowBankRows for 明月 lists: the questions in the bank's
// order, numbered from 1, and their answers row for row (UTF-8).
inline constexpr char MoonKeyword[] = "明月";
inline const std::vector<std::string> MoonQuestionItems = {"1)床前明月光的下一句", "2)海上生明月的下一句",
                                                           "3)明月几时有的下一句"};
inline const std::vector<std::string> MoonAnswerItems = {"疑是地上霜", "天涯共此时", "把酒问青天"};

}  // namespace ql::test
