// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A D-Bus session bus of a test's own (dbus-daemon), listening in the test's
// temporary directory; gone with the object.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace ql::test {

inline constexpr int BusStartMs = 10000;

class PrivateSessionBus {
public:
    // Connections made by Connect are closed first.
    explicit PrivateSessionBus(const std::string& dir)
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--address=unix:path=") + QString::fromStdString(dir) + QStringLiteral("/bus")});
        if (daemon_.waitForStarted(BusStartMs))
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(BusStartMs)) { }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool Ok() const { return !address_.isEmpty(); }
    QDBusConnection Connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace ql::test
