// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The progress window: a small borderless window that reports how far a long
// piece of work on the user interface thread has got, and blocks input to
// every other window of the application while it is shown. At most one is
// shown at a time; the four free functions below open, move, retitle and
// close it.

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace ql::gui {

class TProgressForm : public QWidget {
    Q_OBJECT

public:
    TProgressForm();

    // Moves the bar (kept within its range) and shows Value / maximum as a
    // percentage, halves rounded to even, Value not limited first.
    void SetPosition(int value);

    QToolButton* SpeedButton1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblPercent = nullptr;
};

// The percentage text of the window, "%-3d%%": round(value * 100 / max) with
// halves going to the even neighbour; max must be positive.
QString ProgressPercentText(long long value, int max);

// Shows the window with this title and bar maximum (a maximum below 1 counts
// as 1) and disables every other top-level window that is visible and
// enabled. A second open while shown keeps the window and its position,
// takes the new title and maximum, and also disables the windows that have
// appeared since; the close re-enables all of them.
void ProgressOpen(const QString& title, int max);
// These three do nothing while no window is shown. Position and title
// updates repaint the window and process pending events, so it is painted
// during the caller's loop.
void ProgressSetPosition(int value);
void ProgressSetTitle(const QString& title);
// Re-enables exactly the windows the open disabled and destroys the window.
void ProgressClose();

// ProgressOpen for the lifetime of the object, ProgressClose on every way out.
class ProgressShown {
public:
    ProgressShown(const QString& title, int max) { ProgressOpen(title, max); }
    ~ProgressShown() { ProgressClose(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;
};

// The window while shown, otherwise null.
TProgressForm* ProgressWindow();

}  // namespace ql::gui
