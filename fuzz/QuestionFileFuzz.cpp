// SPDX-License-Identifier: GPL-3.0-or-later
// The question file reader and the save into a bank held in memory.
// Properties: every row is valid GBK without line breaks or NUL bytes, with
// the spell code of its question; every line is a row, an empty line, a line
// without a bar or an undecodable line; the save succeeds on a fresh bank,
// stores each new question once with its answer deciphering back, and a
// second save stores nothing.
#include "fuzz/FuzzSupport.h"
#include "import/QuestionImport.h"
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankSchema.h"
#include "questionbank/GbkLike.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using namespace ql;

namespace {

std::unique_ptr<TMkSqlite> MemoryBank()
{
    auto bank = std::make_unique<TMkSqlite>();
    bank->dbName = ":memory:";
    bank->Open();
    for (const std::string_view sql : BankSchema::Statements)
        bank->ExecSQL(std::string(sql));
    RegisterGbkLike(*bank);
    return bank;
}

int CountLines(std::string_view text)
{
    int lines = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text.find_first_of("\r\n", i);
        ++lines;
        if (end == std::string_view::npos)
            break;
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the encoding, as qlq import --encoding would.
    const auto encoding = static_cast<TextEncoding>(data[0] % 4);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = fuzz::WriteScratchFile("q.txt", bytes);

    QuestionImport import;
    const ImportStepResult read = import.ImportToPreview(file, {}, encoding);
    QL_FUZZ_CHECK(read.ok());
    const ImportSummary& summary = import.Summary();
    QL_FUZZ_CHECK(summary.encoding != TextEncoding::Auto);
    QL_FUZZ_CHECK(summary.rowsRead == static_cast<int>(import.Rows().size()));
    if (summary.encoding != TextEncoding::Utf16)
        QL_FUZZ_CHECK(summary.rowsRead + summary.skippedLines + static_cast<int>(summary.undecodableLines.size()) <=
                      CountLines(bytes));
    for (const PreviewRow& row : import.Rows()) {
        for (const std::string* text : {&row.question, &row.answer}) {
            QL_FUZZ_CHECK(IsValidGbk(*text));
            QL_FUZZ_CHECK(text->find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        }
        QL_FUZZ_CHECK(row.spell == TextToSpell(row.question, 0, 255));
    }

    auto bank = MemoryBank();
    const ImportStepResult saved = import.SavePreview(*bank);
    QL_FUZZ_CHECK(saved.ok());
    QL_FUZZ_CHECK(summary.inserted + summary.alreadyInBank == summary.rowsRead);
    int stored = 0;
    for (auto s = bank->Query("select Q, A from GameQ"); !s->Eof(); s->Next(), ++stored) {
        const std::string question = VarToStr(s->FieldValue(0));
        const std::string answer = Decrypt(VarToStr(s->FieldValue(1)), AnswerKey);
        bool fromRow = false;
        for (const PreviewRow& row : import.Rows())
            fromRow = fromRow || (row.question == question && row.answer == answer);
        QL_FUZZ_CHECK(fromRow);
    }
    QL_FUZZ_CHECK(stored == summary.inserted);
    QL_FUZZ_CHECK(import.SavePreview(*bank).ok());
    QL_FUZZ_CHECK(summary.inserted == 0);
    return 0;
}
