// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small banks for tests: made with CreateBank in a temporary directory and
// filled with plain INSERTs or through the code under test.

#include "questionbank/BankDatabase.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/SqlText.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql::test {

// Adds a row with the answer as its cipher column holds it (raw).
inline void AddRawRow(TMkSqlite& bank, std::string_view question, std::string_view aColumnSql,
                      std::string_view spell = "")
{
    bank.ExecSQL("INSERT INTO GameQ (Q,A,spell) VALUES(" + SqlStringLiteral(question) + "," + std::string(aColumnSql) +
                 "," + SqlStringLiteral(spell) + ")");
}

// Adds a question with its answer enciphered as the bank keeps it (all GBK).
inline void AddQuestion(TMkSqlite& bank, std::string_view question, std::string_view answer,
                        std::string_view spell = "")
{
    AddRawRow(bank, question, SqlStringLiteral(Encrypt(answer, AnswerKey)), spell);
}

// A fresh, empty bank in a temporary directory.
class BankFixture {
public:
    BankFixture() : path_(dir_.File("GameData.mdb")), bank_(CreateBank(path_)) { }

    TMkSqlite& Bank() { return *bank_; }
    const std::string& Path() const { return path_; }
    const TempDir& Dir() const { return dir_; }

    // Writes a question file (bytes as given) into the directory.
    std::string QuestionFile(const std::string& name, const std::string& bytes) const
    {
        return dir_.Write(name, bytes);
    }

    // Every question of the bank with its deciphered answer, in insertion order.
    std::vector<std::pair<std::string, std::string>> Questions()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto s = bank_->Query("select Q, A from GameQ order by rowid"); !s->Eof(); s->Next())
            out.emplace_back(VarToStr(s->FieldValue(0)), Decrypt(VarToStr(s->FieldValue(1)), AnswerKey));
        return out;
    }

    std::string Scalar(const std::string& sql) { return VarToStr(bank_->Query(sql)->FieldValue(0)); }

private:
    TempDir dir_;
    std::string path_;
    std::unique_ptr<TMkSqlite> bank_;
};

}  // namespace ql::test
