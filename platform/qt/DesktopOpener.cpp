// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopOpener.h"

#include <QDateTime>
#include <QTimer>

#include <spawn.h>
#include <utility>
#include <vector>
#include <sys/wait.h>

extern char** environ;

namespace ql::qt {
namespace {

// How often an opener still running is looked at: often while its answer
// matters, seldom once it has settled (only to collect its end).
constexpr int kPollMs = 50;
constexpr int kSettledPollMs = 1000;

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

DesktopOpener::DesktopOpener(QObject* parent) : QObject(parent)
{
    poll_ = new QTimer(this);
    poll_->setObjectName("tmr_opener");
    connect(poll_, &QTimer::timeout, this, &DesktopOpener::Poll);
}

DesktopOpener::~DesktopOpener() = default;

void DesktopOpener::Open(const QUrl& address)
{
    const QByteArray program = "xdg-open";
    const QByteArray argument = address.toEncoded();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // In a session of its own: what it starts is the desktop's, not ended
    // with this program by a Ctrl+C in its terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.constData(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // No opener at all: as failed as one that found nothing to open with.
        QTimer::singleShot(0, this, [this, address] { emit Failed(address); });
        return;
    }
    running_.push_back({pid, address, NowMs(), false});
    poll_->start(kPollMs);
}

void DesktopOpener::Poll()
{
    // Answers are given after the walk: a receiver may open another address.
    std::vector<std::pair<QUrl, bool>> answers;
    bool waiting = false;  // an opener whose answer still matters
    for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
        if (done == 0) {
            if (!it->settled && NowMs() - it->startedMs >= SettleMs) {
                it->settled = true;
                answers.emplace_back(it->address, true);
            }
            waiting = waiting || !it->settled;
            ++it;
            continue;
        }
        if (!it->settled)
            answers.emplace_back(it->address, done == it->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        it = running_.erase(it);
    }
    if (running_.empty())
        poll_->stop();
    else
        poll_->setInterval(waiting ? kPollMs : kSettledPollMs);
    for (const auto& [address, opened] : answers) {
        if (opened)
            emit Opened(address);
        else
            emit Failed(address);
    }
}

}  // namespace ql::qt
