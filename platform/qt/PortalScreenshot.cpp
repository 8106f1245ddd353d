// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PortalScreenshot.h"

#include "platform/PrivateDir.h"
#include "platform/qt/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <optional>
#include <string>

namespace ql::qt {
namespace {

const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
// Far above a PNG of an 8K screen.
constexpr size_t MaxPictureBytes = size_t(512) << 20;

}  // namespace

PortalScreenshot::PortalScreenshot(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) { }

bool PortalScreenshot::OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void PortalScreenshot::Listen(const QString& path)
{
    requestPath_ = path;
    bus_.connect(PortalService, path, PortalRequestInterface, QStringLiteral("Response"), this,
                 SLOT(Response(uint, QVariantMap)));
}

void PortalScreenshot::StopListening()
{
    bus_.disconnect(PortalService, requestPath_, PortalRequestInterface, QStringLiteral("Response"), this,
                    SLOT(Response(uint, QVariantMap)));
    requestPath_.clear();
}

void PortalScreenshot::Fail(Failure why)
{
    StopListening();
    lastFailure_ = why;
    emit failed();
}

bool PortalScreenshot::Take()
{
    if (Pending())
        return false;
    if (!bus_.isConnected()) {
        lastFailure_ = Failure::Unreachable;
        emit failed();
        return true;
    }
    const QString token = NewPortalToken(QStringLiteral("qlqueryshot"));
    // Listen before asking: the answer may beat the reply.
    Listen(PortalRequestPath(bus_, token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Fail(Failure::Unreachable);
            return;
        }
        // Older portals ignore the token and pick a path of their own.
        const QString path = reply.value().path();
        if (!requestPath_.isEmpty() && path != requestPath_) {
            StopListening();
            Listen(path);
        }
    });
    return true;
}

void PortalScreenshot::Response(uint response, const QVariantMap& results)
{
    StopListening();
    if (response == PortalResponseCancelled) {
        emit cancelled();
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (response != PortalResponseSuccess || !uri.isLocalFile()) {
        lastFailure_ = response != PortalResponseSuccess ? Failure::Refused : Failure::UnusablePicture;
        emit failed();
        return;
    }
    // Some portals write every picture to one fixed name in a directory all
    // users share (/tmp/out.png): the file is taken only when it is a regular
    // file of this user's own, not reached through a link, and only such a
    // file is removed (each use would otherwise leave a whole-screen picture
    // behind). Anything else is a failure, not someone else's picture.
    const std::optional<std::string> bytes =
        TakeOwnFile(QFile::encodeName(uri.toLocalFile()).toStdString(), MaxPictureBytes);
    QImage screen;
    if (bytes)
        screen.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()));
    if (screen.isNull()) {
        lastFailure_ = Failure::UnusablePicture;
        emit failed();
        return;
    }
    emit taken(screen.convertToFormat(QImage::Format_RGB888));
}

}  // namespace ql::qt
