// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ResultsPane.h"

#include "platform/qt/FormParts.h"
#include "questionbank/SearchTexts.h"

#include <QListWidget>
#include <QTextBlock>
#include <QTextEdit>

#include <string_view>

namespace ql::gui {
namespace {

// Built from pointer and length, so the view need not be null-terminated.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const QColor QuestionColor(0, 0, 0);
const QColor AnswerColor(0, 0, 255);
const QColor FailureColor(255, 0, 0);

}  // namespace

void AddColorLine(QTextEdit* pane, const QString& text, const QColor& color)
{
    // The user's caret and selection are saved and restored, so appending does not move them.
    const QTextCursor userCursor = pane->textCursor();
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    // An empty pane has one empty paragraph: the first line goes into it.
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    // The colour is passed through qt::ReadableOn together with the pane's background colour.
    format.setForeground(qt::ReadableOn(color, pane->palette().color(QPalette::Base)));
    cursor.insertText(text, format);
    pane->setTextCursor(userCursor);
}

ResultsPane::ResultsPane(QListWidget* questions, QListWidget* answers, QTextEdit* pane)
    : questions_(questions), answers_(answers), pane_(pane)
{ }

// The three lists stay parallel: row i of each belongs to the same result.
void ResultsPane::SetRows(const std::vector<Row>& rows)
{
    questions_->clear();
    answers_->clear();
    options_.clear();
    for (const Row& row : rows) {
        questions_->addItem(row.question);
        answers_->addItem(row.answer);
        options_.push_back(row.option);
    }
}

int ResultsPane::Count() const { return questions_->count(); }

void ResultsPane::ShowFirstOrMiss()
{
    if (Count() > 0)
        ShowRow(0);
    else
        ShowFailure(U(MissLineText));
}

void ResultsPane::ShowFailure(const QString& line) { AddColorLine(pane_, line, FailureColor); }

void ResultsPane::ShowSelectedRow()
{
    pane_->clear();
    const int row = questions_->currentRow();
    // A current row may exist while its item is deselected; the pane has already been cleared, so
    // it then stays empty.
    if (row < 0 || !questions_->currentItem()->isSelected())
        return;
    // Keeps the answer list on the same row as the question.
    answers_->setCurrentRow(row);
    ShowRow(row);
}

void ResultsPane::ShowRow(int row)
{
    // row must be valid in questions_; the answer item is checked for null.
    AddColorLine(pane_, U(QuestionLinePrefix) + questions_->item(row)->text(), QuestionColor);
    if (QListWidgetItem* answer = answers_->item(row))
        AddColorLine(pane_, U(AnswerLinePrefix) + answer->text(), AnswerColor);
    // Its own line: the answer line stays the answer alone.
    if (row < static_cast<int>(options_.size()) && !options_[row].isEmpty())
        AddColorLine(pane_, U(OptionLinePrefix) + options_[row], AnswerColor);
}

void ResultsPane::ClearPane() { pane_->clear(); }

}  // namespace ql::gui
