// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opens an address with the desktop's own opener, xdg-open, and learns
// whether it could: QDesktopServices::openUrl reports success as soon as the
// opener has started, so a desktop with no browser (or no handler for the
// address) would fail without a word. The opener's exit status tells.

#include <QObject>
#include <QUrl>

#include <sys/types.h>

#include <vector>

class QTimer;

namespace ql::qt {

class DesktopOpener : public QObject {
    Q_OBJECT

public:
    explicit DesktopOpener(QObject* parent = nullptr);
    // Does not wait for the openers still running, nor end them: what they
    // opened belongs to the desktop.
    ~DesktopOpener() override;

    // Starts xdg-open (looked up in PATH) on the address. Failed follows when
    // it cannot be started or ends with a failure; Opened when it ends well,
    // or when it is still running after SettleMs (some openers run the
    // browser itself and end only when it is closed).
    void Open(const QUrl& address);

    static constexpr int SettleMs = 10000;

signals:
    void Opened(const QUrl& address);
    void Failed(const QUrl& address);

private:
    struct Running {
        pid_t pid;
        QUrl address;
        qint64 startedMs;
        bool settled;
    };
    void Poll();

    std::vector<Running> running_;
    QTimer* poll_ = nullptr;
};

}  // namespace ql::qt
