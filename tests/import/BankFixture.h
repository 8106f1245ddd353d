#pragma once

#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

// GBK bytes of a UTF-8 literal, as the bank and question files hold them.
inline std::string Gbk(const std::string& utf8)
{
    return Utf8ToGbk(utf8);
}

// A fresh, empty bank in a temporary directory.
class BankFixture {
public:
    BankFixture() : path_(dir_.File("GameData.mdb")), bank_(CreateBank(path_)) {}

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
