#pragma once

// The SQL that makes a new, empty question bank. The columns are declared
// varchar so that the SQLite layer reads them as text; the index on Q lets a
// search walk the questions in order and stop after its 24 matches.

#include <array>
#include <string_view>

namespace ql::BankSchema {

inline constexpr std::string_view CreateGameQ =
    "CREATE TABLE GameQ (Q varchar(255), A varchar(255), spell varchar(255))";
inline constexpr std::string_view CreateImportFlag = "CREATE TABLE ImportFlag (Flag integer)";
inline constexpr std::string_view InsertImportFlag = "INSERT INTO ImportFlag (Flag) VALUES (0)";
inline constexpr std::string_view CreateQuestionIndex = "CREATE INDEX GameQ_Q ON GameQ (Q)";

// In the order they run, inside one transaction.
inline constexpr std::array<std::string_view, 4> Statements = {
    CreateGameQ, CreateImportFlag, InsertImportFlag, CreateQuestionIndex};

}  // namespace ql::BankSchema
