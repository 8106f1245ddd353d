// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The SQL that makes a new, empty question bank. The columns are declared
// varchar so that the SQLite layer reads them as text. The index on Q lets a
// search walk the questions in order and stop after its 24 matches; spell
// rides along in it so that a search by pinyin initials tests each row's
// spell code in the index too, and reads the row itself only for a match
// (on a large bank a search that finds little is many times faster).

#include <array>
#include <string_view>

namespace ql::BankSchema {

inline constexpr std::string_view CreateGameQ =
    "CREATE TABLE GameQ (Q varchar(255), A varchar(255), spell varchar(255))";
inline constexpr std::string_view CreateImportFlag = "CREATE TABLE ImportFlag (Flag integer)";
inline constexpr std::string_view InsertImportFlag = "INSERT INTO ImportFlag (Flag) VALUES (0)";
inline constexpr std::string_view CreateQuestionIndex = "CREATE INDEX GameQ_Q ON GameQ (Q, spell)";

// In the order they run, inside one transaction.
inline constexpr std::array<std::string_view, 4> Statements = {CreateGameQ, CreateImportFlag, InsertImportFlag,
                                                               CreateQuestionIndex};

}  // namespace ql::BankSchema
