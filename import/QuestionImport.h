// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportProgress.h"
#include "import/PreviewRow.h"
#include "import/QuestionFileText.h"

#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TMkSqlite;

// What one step of the import tells its caller.
struct ImportStepResult {
    enum class Status { Ok, FileMissing, Failed };
    Status status = Status::Ok;
    // UTF-8 text for people: "题库文件不存在!", or the step's failure prefix
    // followed by the reason. Empty on success.
    std::string message;

    bool ok() const { return status == Status::Ok; }
};

// Figures a caller can report. rowsRead and skippedLines add up over every
// ImportToPreview; inserted and alreadyInBank describe the last SavePreview
// (both 0 after a failed save, which stores nothing).
struct ImportSummary {
    int rowsRead = 0;
    int inserted = 0;
    int alreadyInBank = 0;
    int skippedLines = 0;  // non-blank lines without a "|"
    // Numbers of the lines of the last imported file that could not be
    // decoded (or held characters GBK lacks): skipped, not stored garbled.
    std::vector<int> undecodableLines;
    // The encoding the last imported file was read in.
    TextEncoding encoding = TextEncoding::Auto;
};

// The core of the question import: the preview list and its two steps, read
// a question file into it and save its new questions into a bank. No GUI;
// the import form and qlq both drive it.
class QuestionImport {
public:
    // Appends the questions of a question file to the preview list. The list is
    // not cleared first, so numbering goes on after earlier imports. A file that
    // is not there (or a directory) gives FileMissing and changes nothing; one
    // that cannot be read or is far too large gives Failed, keeping the rows
    // appended before the failure. Lines that cannot be decoded are skipped
    // and listed in the summary.
    ImportStepResult ImportToPreview(const std::string& fileName, const ImportProgress& progress = {},
                                     TextEncoding encoding = TextEncoding::Auto);

    // Stores the rows whose question the bank does not hold yet (the same
    // text, ASCII letters in either case; see KnownQuestions), each question
    // once, marks the import flag and commits, all in one transaction of
    // bank; any failure rolls it all back.
    ImportStepResult SavePreview(TMkSqlite& bank, const ImportProgress& progress = {});

    const std::vector<PreviewRow>& Rows() const { return rows_; }
    const ImportSummary& Summary() const { return summary_; }

private:
    void AppendLine(std::string_view line);
    void SaveRows(TMkSqlite& bank, const ImportProgress& progress);

    std::vector<PreviewRow> rows_;
    ImportSummary summary_;
};

}  // namespace ql
