// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the desktop portal's calls share (org.freedesktop.portal.*): where the
// portal lives and the request object each call answers on.

#include <QDBusConnection>
#include <QString>

#include <atomic>

namespace ql::qt {

inline const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString PortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
inline constexpr uint PortalResponseSuccess = 0;
inline constexpr uint PortalResponseCancelled = 1;

// The path the Response to a call with handle_token token comes on: the
// caller's unique name without ':' and with '_' for '.'.
inline QString PortalRequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// A token no other call of this process has used: a token names a request
// (or session) path on the caller's connection, and a path named twice would
// take the answer meant for another call.
inline QString NewPortalToken(const QString& prefix)
{
    static std::atomic<int> tokens{0};
    return prefix + QString::number(++tokens);
}

}  // namespace ql::qt
