#pragma once

// Small banks for tests: made with CreateBank in a temporary directory and
// filled with plain INSERTs.

#include "platform/GbkCodec.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"

#include <string>
#include <string_view>

namespace ql::test {

// GBK bytes of a UTF-8 literal, so tests can be written in readable text.
inline std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

// A GBK text as an SQL string literal.
inline std::string SqlLiteral(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// Adds a row with the answer as its cipher column holds it (raw).
inline void AddRawRow(TMkSqlite& bank, std::string_view question, std::string_view aColumnSql,
                      std::string_view spell = "")
{
    bank.ExecSQL("INSERT INTO GameQ (Q,A,spell) VALUES(" + SqlLiteral(question) + "," + std::string(aColumnSql) +
                 "," + SqlLiteral(spell) + ")");
}

// Adds a question with its answer enciphered as the bank keeps it (all GBK).
inline void AddQuestion(TMkSqlite& bank, std::string_view question, std::string_view answer,
                        std::string_view spell = "")
{
    AddRawRow(bank, question, SqlLiteral(Encrypt(answer, AnswerKey)), spell);
}

}  // namespace ql::test
