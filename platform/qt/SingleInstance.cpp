// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include "platform/ApplicationDir.h"
#include "platform/PrivateDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// The path answer is as long as the first copy's path may be.
constexpr qsizetype kMaxAnswer = PATH_MAX + 1;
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

// The socket's address, or nothing when the path does not fit one.
std::optional<sockaddr_un> AddressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, int(deadline.remainingTime()));
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0;
    }
}

// Sends all of `bytes` on a socket that does not block; never raises SIGPIPE
// when the peer is gone. With no deadline, a full socket is a failure.
bool SendAll(int fd, QByteArrayView bytes, const QDeadlineTimer* deadline = nullptr)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && deadline && WaitFor(fd, POLLOUT, *deadline))
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.sliced(n);
    }
    return true;
}

// The client side of the second copy: a socket that does not block, every
// wait bounded by the caller's deadline.
class Client {
public:
    // Connects to the first copy, retrying until the deadline.
    bool Reach(const QString& serverPath, const QDeadlineTimer& deadline)
    {
        const std::optional<sockaddr_un> address = AddressOf(serverPath);
        if (!address)
            return false;
        for (;;) {
            fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (!fd_.Valid())
                return false;
            int rc;
            do
                rc = ::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
            while (rc != 0 && errno == EINTR);
            // Not listening yet (no socket, or the dead copy's), or its queue
            // is full (EAGAIN): try again shortly.
            if (rc == 0)
                return true;
            fd_.Reset();
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
    }

    // Sends one request and reads the one-line answer, without its line end;
    // empty when none came before the deadline.
    QByteArray Ask(const char* request, const QDeadlineTimer& deadline)
    {
        if (!SendAll(fd_.Get(), request, &deadline))
            return {};
        for (;;) {
            if (const qsizetype end = buffer_.indexOf('\n'); end >= 0) {
                const QByteArray line = buffer_.left(end).trimmed();
                buffer_.remove(0, end + 1);
                return line;
            }
            if (buffer_.size() > kMaxAnswer || !WaitFor(fd_.Get(), POLLIN, deadline))
                return {};
            char chunk[1024];
            const ssize_t n = ::read(fd_.Get(), chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return {};  // the first copy closed the connection
            buffer_.append(chunk, n);
        }
    }

private:
    UniqueFd fd_;
    QByteArray buffer_;
};

// One connection of a second copy to the first: reads its requests as they
// come and answers each; dropped when the peer goes, sends something that is
// not a request, or too much without a line end.
class Peer : public QObject {
public:
    using Answer = std::function<bool(int fd, QByteArrayView request)>;

    Peer(UniqueFd fd, Answer answer, QObject* parent)
        : QObject(parent), fd_(std::move(fd)), answer_(std::move(answer)), notifier_(fd_.Get(), QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Peer::Read);
    }

private:
    void Read()
    {
        for (;;) {
            char chunk[512];
            const ssize_t n = ::read(fd_.Get(), chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            if (n <= 0) {
                // Gone (or broken): what came before the end is still answered.
                AnswerLines();
                return Drop();
            }
            buffer_.append(chunk, n);
            if (!AnswerLines())
                return Drop();
        }
        if (buffer_.size() > kMaxLine)
            Drop();
    }

    // Answers every complete line; false when the peer is to be dropped.
    bool AnswerLines()
    {
        while (!dropped_) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0)
                return buffer_.size() <= kMaxLine;
            if (end >= kMaxLine)
                return false;
            const QByteArray request = buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            if (!answer_(fd_.Get(), request))
                return false;
        }
        return false;
    }

    void Drop()
    {
        if (dropped_)
            return;
        dropped_ = true;
        notifier_.setEnabled(false);
        deleteLater();
    }

    UniqueFd fd_;
    Answer answer_;
    QSocketNotifier notifier_;  // after fd_: goes before the descriptor is closed
    QByteArray buffer_;
    bool dropped_ = false;
};

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), lockPath_(LockFileFor(name)) { }

SingleInstance::~SingleInstance()
{
    if (server_.Valid()) {
        delete serverNotifier_;
        server_.Reset();
        // Still holding the lock: the socket file is this copy's.
        ::unlink(QFile::encodeName(ServerPath()).constData());
    }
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
    const std::optional<sockaddr_un> address = AddressOf(ServerPath());
    if (!address)
        return;  // still first, only unreachable
    UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!server.Valid())
        return;
    // Holding the lock, any socket file left here belongs to a copy that died.
    ::unlink(address->sun_path);
    // Only this user may connect. The file is made to the umask by bind and
    // narrowed before listen: until then nobody can connect at all.
    if (::bind(server.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return;
    if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(server.Get(), SOMAXCONN) != 0) {
        ::unlink(address->sun_path);
        return;
    }
    server_ = std::move(server);
    serverNotifier_ = new QSocketNotifier(server_.Get(), QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::Accept);
}

void SingleInstance::Accept()
{
    for (;;) {
        UniqueFd peer(::accept4(server_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.Valid())
            Serve(std::move(peer));
        else if (errno != EINTR && errno != ECONNABORTED)
            return;  // EAGAIN: none left; anything else: try at the next wake-up
    }
}

void SingleInstance::Serve(UniqueFd peer)
{
    // Answers are a line or two at most; a peer whose socket cannot take one
    // at once is not reading them and is dropped.
    new Peer(
        std::move(peer),
        [this](int fd, QByteArrayView request) {
            if (request == QByteArrayView(kAskPath).trimmed())
                return SendAll(fd, QFile::encodeName(QString::fromStdString(ExecutablePath())) + '\n');
            const bool raise = request == QByteArrayView(kAskRaise).trimmed();
            if (!raise && request != QByteArrayView(kAskRead).trimmed())
                return false;
            // Answered before acting: the asking copy need not wait for the window.
            const bool sent = SendAll(fd, QByteArray(kRaised) + '\n');
            if (raise)
                emit raiseRequested();
            else
                emit readScreenRequested();
            return sent;
        },
        this);
}

bool SingleInstance::AskFirstToRaise()
{
    runningPath_.clear();
    if (IsFirst())
        return false;
    const QDeadlineTimer deadline(kReachMs);
    Client client;
    if (!client.Reach(ServerPath(), deadline))
        return false;
    // Any copy of the program answering here is the program's running window,
    // wherever it was installed, so its window is raised in either case; the
    // path only tells the caller which copy that is.
    const QByteArray path = client.Ask(kAskPath, deadline);
    if (path.isEmpty())
        return false;
    runningPath_ = QFile::decodeName(path);
    return client.Ask(kAskRaise, deadline) == kRaised;
}

bool SingleInstance::AskFirstToReadScreen()
{
    if (IsFirst())
        return false;
    const QDeadlineTimer deadline(kReachMs);
    Client client;
    if (!client.Reach(ServerPath(), deadline))
        return false;
    return client.Ask(kAskRead, deadline) == kRaised;
}

}  // namespace ql::qt
