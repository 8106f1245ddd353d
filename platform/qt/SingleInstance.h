// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileDescriptor.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace ql::qt {

// Keeps a second copy of the program from starting. The first copy holds a
// per-user lock (flock on a file named after `name` in $XDG_RUNTIME_DIR when
// that is the user's private directory, else in the state directory
// ~/.local/state/qlquery/, never in a directory others can write into) and
// listens on a local socket beside it. A later copy finds the lock taken, reaches the first one through
// the socket and asks it to bring its window forward.
//
// The lock dies with the process that holds it, so a crashed first copy never
// blocks the next start; the socket file it leaves behind is replaced.
//
// Create it after the QApplication, on the GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& name = QStringLiteral("qlQuery"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process holds the lock (the lock stays held until this
    // object goes), also when the lock cannot be taken for a reason other than
    // another copy holding it. Decided on the first call.
    bool IsFirst();

    // For a second copy: asks the first copy for its executable path, then asks
    // it to raise its window. True when the first copy answered both; false
    // when it could not be reached within a couple of seconds.
    bool AskFirstToRaise();

    // For a second copy started to read the screen (qlquery --read-screen,
    // bound to a key in the desktop's own settings): asks the first copy to
    // read its screen region now, without raising its window. True when it
    // answered within a couple of seconds.
    bool AskFirstToReadScreen();

    // The executable path the first copy gave in AskFirstToRaise (empty before,
    // or when it was not reached).
    const QString& RunningExecutablePath() const { return runningPath_; }

    // Where the lock file and the socket live.
    const QString& LockFilePath() const { return lockPath_; }
    QString ServerPath() const { return lockPath_ + QStringLiteral(".socket"); }

signals:
    // In the first copy: a second copy asked for the window.
    void raiseRequested();
    // In the first copy: a second copy asked to read the screen.
    void readScreenRequested();

private:
    void Listen();
    void Accept();
    void Serve(UniqueFd peer);

    QString lockPath_;
    int lockFd_ = -1;
    enum class State { Unknown, First, Second } state_ = State::Unknown;
    // The listening socket (AF_UNIX stream, not blocking) and its notifier.
    UniqueFd server_;
    QSocketNotifier* serverNotifier_ = nullptr;
    QString runningPath_;
};

}  // namespace ql::qt
