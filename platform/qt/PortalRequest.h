// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the desktop portal's calls share (org.freedesktop.portal.*): where the
// portal lives and the request object each call answers on.

#include <QDBusConnection>
#include <QString>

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

}  // namespace ql::qt
