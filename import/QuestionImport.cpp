// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/QuestionImport.h"

#include "import/ImportTexts.h"
#include "import/KnownQuestions.h"
#include "questionbank/ColumnCache.h"
#include "import/QuestionFileText.h"
#include "pinyin/IMCode.h"
#include "platform/GbkCodec.h"
#include "platform/TextTrim.h"
#include "questionbank/GbkLike.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/MkSqLite3Api.h"
#include "sqlite/SqlText.h"

#include <algorithm>
#include <exception>

namespace ql {
namespace {

// Reports percentages to the caller only when they rise, so a long list does
// not repaint the display once per row.
class ProgressReporter {
public:
    explicit ProgressReporter(const ImportProgress& progress) : progress_(progress) { }

    void Fraction(size_t done, size_t total) { Percent(total == 0 ? 100 : static_cast<int>(done * 100 / total)); }
    void Percent(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        if (percent <= last_)
            return;
        last_ = percent;
        if (progress_.setPosition)
            progress_.setPosition(percent);
    }
    void Title(const char* title) const
    {
        if (progress_.setTitle)
            progress_.setTitle(title);
    }

private:
    const ImportProgress& progress_;
    int last_ = -1;
};

ImportStepResult Failure(const char* prefix, const std::exception& e)
{
    // Messages are UTF-8 already; the database layer converts the engine's.
    return {ImportStepResult::Status::Failed, prefix + std::string(e.what())};
}

std::string WithoutNul(std::string_view text)
{
    std::string out(text);
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

void Insert(TMkSqlite& bank, const PreviewRow& row)
{
    bank.Query(std::string("INSERT INTO GameQ (Q,A,spell)") + " VALUES('" + SqlStringBody(row.question) + "','" +
               SqlStringBody(Encrypt(row.answer, AnswerKey)) + "','" + SqlStringBody(row.spell) + "')");
}

}  // namespace

ImportStepResult QuestionImport::ImportToPreview(const std::string& fileName, const ImportProgress& progress,
                                                 TextEncoding encoding)
{
    if (QuestionFileMissing(fileName))
        return {ImportStepResult::Status::FileMissing, importtext::FileMissing};

    ProgressReporter reporter(progress);
    try {
        QuestionFileLines lines(ReadQuestionFileBytes(fileName), encoding);
        summary_.encoding = lines.Encoding();
        summary_.undecodableLines.clear();
        reporter.Percent(0);
        QuestionFileLine line;
        while (lines.Next(line)) {
            if (line.gbk)
                AppendLine(*line.gbk);
            else
                summary_.undecodableLines.push_back(line.number);
            reporter.Fraction(lines.Position(), lines.Size());
        }
        reporter.Percent(100);
        reporter.Title(importtext::FlagTitle);
    } catch (const std::exception& e) {
        return Failure(importtext::ImportFailedPrefix, e);
    }
    return {};
}

void QuestionImport::AppendLine(std::string_view rawLine)
{
    // NUL bytes cannot travel inside an SQL text; a text file has no use for them.
    const std::string line = WithoutNul(rawLine);
    // A line of nothing but blanks is as empty as an empty one.
    if (TrimControl(line).empty())
        return;
    const size_t bar = FindBar(line);
    if (bar == std::string::npos) {
        ++summary_.skippedLines;
        return;
    }
    PreviewRow row;
    row.question = std::string(TrimControl(std::string_view(line).substr(0, bar)));
    row.answer = std::string(TrimControl(std::string_view(line).substr(bar + 1)));
    row.spell = TextToSpell(row.question, 0, 255);
    row.number = std::to_string(rows_.size() + 1);
    rows_.push_back(std::move(row));
    ++summary_.rowsRead;
}

ImportStepResult QuestionImport::SavePreview(TMkSqlite& bank, const ImportProgress& progress)
{
    summary_.inserted = 0;
    summary_.alreadyInBank = 0;
    try {
        SaveRows(bank, progress);
    } catch (const std::exception& e) {
        summary_.inserted = 0;
        summary_.alreadyInBank = 0;
        return Failure(importtext::SaveFailedPrefix, e);
    }
    return {};
}

void QuestionImport::SaveRows(TMkSqlite& bank, const ImportProgress& progress)
{
    UseGbkLike(bank);  // however the bank was opened
    TMkSqlTransaction transaction(bank);
    ProgressReporter reporter(progress);
    reporter.Percent(0);
    // One share of the work per row and one for the flag and the commit.
    const size_t shares = rows_.size() + 1;
    // The rows added go beside the bank's column cache, which then needs no
    // rebuild; the same columns answer the duplicate test.
    ColumnAppend append(bank);
    KnownQuestions known(bank, rows_, append.Columns().get());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (known.Contains(i)) {
            ++summary_.alreadyInBank;
        } else {
            Insert(bank, rows_[i]);
            append.Inserted(rows_[i].question, rows_[i].spell, sqlite3api::sqlite3_last_insert_rowid(bank.Handle()));
            known.Add(i);
            ++summary_.inserted;
        }
        reporter.Fraction(i + 1, shares);
    }
    reporter.Title(importtext::FlagTitle);
    bank.Query("update ImportFlag set Flag=1");
    transaction.Commit();
    append.Finish(bank);
    reporter.Percent(100);
}

}  // namespace ql
