// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ql::qt {
namespace {

// Each number is sent through the pipe as one byte, which holds these small signal numbers intact.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Read end, then write end; both stay -1 whenever no pipe is open, which the destructor checks.
int g_pipe[2] = {-1, -1};
bool g_received = false;
// One saved handler per entry of kSignals, in the same order, put back by the destructor.
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void OnSignal(int signalNumber)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The write end does not block, so with a full pipe the byte is lost rather than the handler
    // stalling.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;  // the default handlers stay: no worse than without this object
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // The read end does not block, so this drains every pending byte and stops when none is
        // left.
        while (::read(g_pipe[0], &byte, 1) == 1) {
            // Set before the emit, so Received is already true inside any slot connected to
            // received.
            g_received = true;
            emit received(byte);
        }
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

bool QuitSignals::Received() { return g_received; }

QuitSignals::~QuitSignals()
{
    // No pipe means no handlers were installed, so there is nothing to restore.
    if (g_pipe[0] < 0)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace ql::qt
