// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The local results as the window shows them: the question list, the answer
// list beside it (row for row) and the answer pane under them, where the
// question and answer of one row show in their colours. Used alike by the
// keyword search and by reading the question off the screen.

#include <QColor>
#include <QString>

#include <vector>

class QListWidget;
class QTextEdit;

namespace ql::gui {

// Appends text as a new last paragraph of the pane in the colour given,
// leaving the user's selection and caret where they were.
void AddColorLine(QTextEdit* pane, const QString& text, const QColor& color);

class ResultsPane {
public:
    struct Row {
        QString question;  // as the list shows it, numbered "1)..."
        QString answer;
        QString option;  // label of the option a read panel shows the answer in ("B"); empty when none
    };

    ResultsPane(QListWidget* questions, QListWidget* answers, QTextEdit* pane);

    // Replaces both lists; the pane is left as it is.
    void SetRows(const std::vector<Row>& rows);
    int Count() const;

    // Adds to the pane the first row's question and answer (and, on a line
    // of its own under the answer, the option to pick), or the line saying
    // nothing was found when the lists are empty.
    void ShowFirstOrMiss();
    // Adds a red line to the pane (a failure).
    void ShowFailure(const QString& line);
    // The pane shows the row selected in the question list, alone, and the
    // answer list follows the selection; nothing when no row is selected.
    void ShowSelectedRow();
    void ClearPane();

private:
    void ShowRow(int row);

    QListWidget* questions_;
    QListWidget* answers_;
    QTextEdit* pane_;
    std::vector<QString> options_;  // of the rows, in order
};

}  // namespace ql::gui
