// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ql::qt {

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in the terminal,
// the terminal closed) into a signal on the GUI thread, so the program can
// end the way its window does instead of dying with its settings unsaved.
// The handlers only write to a pipe; the previous handlers come back when
// the object goes. One object at a time.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether a termination signal has arrived in this process: a box it ended
    // was not answered by anyone.
    static bool Received();

signals:
    void received(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ql::qt
