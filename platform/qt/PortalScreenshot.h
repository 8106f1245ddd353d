// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The screen on Wayland, where a program may not read it itself: the desktop
// portal's Screenshot call (org.freedesktop.portal.Screenshot). The call
// returns a request object; its Response signal names the picture file the
// desktop wrote. Asked without a dialog where the desktop allows that.

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ql::qt {

class PortalScreenshot : public QObject {
    Q_OBJECT

public:
    // Asks the portal on bus (the session bus in the program, a private one in tests).
    explicit PortalScreenshot(const QDBusConnection& bus, QObject* parent = nullptr);

    // True on a Wayland session: the only place the portal is asked.
    static bool OnWayland();

    // Asks for the whole screen; one of taken, cancelled or failed follows.
    // False (and nothing follows) while an earlier request is unanswered.
    bool Take();
    bool Pending() const { return !requestPath_.isEmpty(); }

    // Why the last failed follows.
    enum class Failure { Unreachable, Refused, UnusablePicture };
    Failure LastFailure() const { return lastFailure_; }

signals:
    void taken(const QImage& screen);
    void cancelled();  // the player said no to the desktop's question
    void failed();

private slots:
    void Response(uint response, const QVariantMap& results);

private:
    void Listen(const QString& path);
    void StopListening();
    void Fail(Failure why);

    QDBusConnection bus_;
    QString requestPath_;  // the request whose Response is awaited
    Failure lastFailure_ = Failure::Unreachable;
};

}  // namespace ql::qt
