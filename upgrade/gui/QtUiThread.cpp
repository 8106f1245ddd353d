// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/gui/QtUiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace ql::upgrade::gui {

std::shared_ptr<QtUiThread> QtUiThread::Acquire()
{
    static std::mutex mu;
    static std::weak_ptr<QtUiThread> instance;
    std::lock_guard lock(mu);
    auto p = instance.lock();
    if (!p) {
        p = std::make_shared<QtUiThread>();
        instance = p;
    }
    return p;
}

QtUiThread::QtUiThread()
{
    // Belongs to the thread of the application object, whoever makes it.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

QtUiThread::~QtUiThread() = default;

bool QtUiThread::IsCurrent() const { return QThread::currentThread() == thread(); }

void QtUiThread::Call(const std::function<void()>& fn)
{
    if (IsCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        this, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtUiThread::ServeCalls() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

UiThread::WaitResult QtUiThread::WaitWhileProcessing(const std::function<bool()>& done, uint32_t timeoutMs)
{
    if (done())
        return WaitResult::Done;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    WaitResult result = WaitResult::Terminated;
    // A short poll keeps the wait simple: the worker's end posts nothing.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            result = WaitResult::Done;
        else if (timeoutMs != 0 && clock.elapsed() >= timeoutMs)
            result = WaitResult::TimedOut;
        else
            return;
        loop.exit(0);
    });
    poll.start();
    // exec() returns without our result when the application quits.
    loop.exec();
    return result;
}

}  // namespace ql::upgrade::gui
