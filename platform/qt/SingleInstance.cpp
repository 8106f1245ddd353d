// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include "platform/ApplicationDir.h"
#include "platform/PrivateDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ql::qt {
namespace {

// One request per line; the answer is one line too.
constexpr char kAskPath[] = "path\n";
constexpr char kAskRaise[] = "raise\n";
constexpr char kAskRead[] = "read\n";
constexpr char kRaised[] = "ok";
// A peer that sends more than this without a line end is not one of us.
constexpr qint64 kMaxLine = 256;
// How long a second copy tries to reach the first (which may still be
// between taking the lock and listening, or busy starting up).
constexpr int kReachMs = 2000;

QString LockFileFor(const QString& name)
{
    // Only in a directory that no other user can write into: a lock file or a
    // socket planted by another user could keep the program from starting or
    // let two copies run. $XDG_RUNTIME_DIR is such a place when it is really
    // ours; without it (root, su, ssh, cron) the state directory is.
    const std::string runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString();
    if (!runtime.empty() && IsPrivateDirectory(runtime))
        return QDir(QString::fromStdString(runtime)).filePath(name);
    if (const std::optional<std::string> state = StateDir())
        return QString::fromStdString(*state) + name;
    return {};
}

QByteArray Ask(QLocalSocket& socket, const char* request, QDeadlineTimer deadline)
{
    socket.write(request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return {};
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return socket.readLine(kMaxLine).trimmed();
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), lockPath_(LockFileFor(name)) { }

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_);  // releases the lock
}

bool SingleInstance::IsFirst()
{
    if (state_ != State::Unknown)
        return state_ == State::First;
    // Close-on-exec: a program this one starts (the upgrade, the web engine's
    // helpers) must not keep the lock after this process ends.
    if (!lockPath_.isEmpty())
        lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        // No way to tell whether another copy runs: start rather than refuse.
        state_ = State::First;
        return true;
    }
    int rc;
    do
        rc = ::flock(lockFd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) {
        ::close(lockFd_);
        lockFd_ = -1;
        state_ = State::Second;
        return false;
    }
    state_ = State::First;
    Listen();
    return true;
}

void SingleInstance::Listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket file left here belongs to a copy that died.
    QLocalServer::removeServer(ServerPath());
    if (!server_->listen(ServerPath()))
        return;  // still first, only unreachable
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            Serve(socket);
    });
}

void SingleInstance::Serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine()) {
            const QByteArray request = socket->readLine(kMaxLine).trimmed();
            if (request == QByteArrayView(kAskPath).trimmed()) {
                socket->write(QFile::encodeName(QString::fromStdString(ExecutablePath())) + '\n');
            } else if (request == QByteArrayView(kAskRaise).trimmed()) {
                socket->write(QByteArray(kRaised) + '\n');
                socket->flush();
                emit raiseRequested();
            } else if (request == QByteArrayView(kAskRead).trimmed()) {
                socket->write(QByteArray(kRaised) + '\n');
                socket->flush();
                emit readScreenRequested();
            } else {
                socket->disconnectFromServer();
                return;
            }
        }
        if (socket->bytesAvailable() > kMaxLine)
            socket->disconnectFromServer();
    });
}

bool SingleInstance::Reach(QLocalSocket& socket, const QDeadlineTimer& deadline)
{
    for (;;) {
        socket.connectToServer(ServerPath());
        if (socket.waitForConnected(int(deadline.remainingTime())))
            return true;
        if (deadline.hasExpired())
            return false;
        socket.abort();
        QThread::msleep(50);
    }
}

bool SingleInstance::AskFirstToRaise()
{
    runningPath_.clear();
    if (IsFirst())
        return false;
    const QDeadlineTimer deadline(kReachMs);
    QLocalSocket socket;
    if (!Reach(socket, deadline))
        return false;
    // Any copy of the program answering here is the program's running window,
    // wherever it was installed, so its window is raised in either case; the
    // path only tells the caller which copy that is.
    const QByteArray path = Ask(socket, kAskPath, deadline);
    if (path.isEmpty())
        return false;
    runningPath_ = QFile::decodeName(path);
    const bool raised = Ask(socket, kAskRaise, deadline) == kRaised;
    socket.disconnectFromServer();
    return raised;
}

bool SingleInstance::AskFirstToReadScreen()
{
    if (IsFirst())
        return false;
    const QDeadlineTimer deadline(kReachMs);
    QLocalSocket socket;
    if (!Reach(socket, deadline))
        return false;
    const bool asked = Ask(socket, kAskRead, deadline) == kRaised;
    socket.disconnectFromServer();
    return asked;
}

}  // namespace ql::qt
