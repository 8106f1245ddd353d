// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PortalHotkey.h"

#include "platform/qt/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>

namespace ql::qt {
namespace {

const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString ShortcutId = QStringLiteral("read-screen");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s)
{
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s)
{
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

// A call to the portal, made without QDBusInterface: that would first ask
// the portal to describe itself, blocking the window.
QDBusMessage PortalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
}

}  // namespace

QString PortalTrigger(const QKeySequence& keys)
{
    // The shortcuts notation: modifiers in capitals, then the key's xkb name,
    // whose case matters ("q", not "Q", which is Shift+q).
    const QStringList parts =
        keys[0].toCombined() ? QKeySequence(keys[0]).toString(QKeySequence::PortableText).split(u'+') : QStringList();
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i + 1 < parts.size())
            out << (part == QLatin1String("Meta") ? QStringLiteral("LOGO") : part.toUpper());
        else
            out << (part.size() == 1 ? part.toLower() : part);
    }
    return out.join(u'+');
}

}  // namespace ql::qt

Q_DECLARE_METATYPE(ql::qt::PortalShortcut)

namespace ql::qt {

PortalHotkey::PortalHotkey(QObject* parent) : PortalHotkey(QDBusConnection::sessionBus(), parent) { }

PortalHotkey::PortalHotkey(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    // Activated's slot is connected by its signature's text, which names a
    // type Qt knows by name only once registered: without this the first
    // connection in a program fails.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

bool PortalHotkey::Available()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    QDBusInterface properties(PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::sessionBus());
    const QDBusReply<QVariant> version =
        properties.call(QStringLiteral("Get"), ShortcutsInterface, QStringLiteral("version"));
    return version.isValid();
}

QString PortalHotkey::RequestPath(const QString& token) const { return PortalRequestPath(bus_, token); }

void PortalHotkey::Bind(const QString& description, const QKeySequence& preferred)
{
    description_ = description;
    preferred_ = preferred;
    bus_.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    const QString token = NewPortalToken(QStringLiteral("qlquery"));
    // Listen before asking: the answer may come before the call returns.
    bus_.connect(PortalService, RequestPath(token), PortalRequestInterface, QStringLiteral("Response"), this,
                 SLOT(SessionCreated(uint, QVariantMap)));
    QDBusMessage call = PortalCall(QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), NewPortalToken(QStringLiteral("qlquerysession"))}};
    bus_.asyncCall(call);
}

void PortalHotkey::SessionCreated(uint response, const QVariantMap& results)
{
    if (response != PortalResponseSuccess)
        return;
    session_ = results.value(QStringLiteral("session_handle")).toString();
    const QString token = NewPortalToken(QStringLiteral("qlquery"));
    bus_.connect(PortalService, RequestPath(token), PortalRequestInterface, QStringLiteral("Response"), this,
                 SLOT(ShortcutBound(uint, QVariantMap)));
    QVariantMap properties{{QStringLiteral("description"), description_}};
    if (!preferred_.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), PortalTrigger(preferred_));
    const QList<PortalShortcut> shortcuts{{ShortcutId, properties}};
    QDBusMessage call = PortalCall(QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    bus_.asyncCall(call);
}

void PortalHotkey::ShortcutBound(uint response, const QVariantMap&)
{
    // Whatever keys the desktop chose, Activated tells; only that it bound.
    bound_ = response == PortalResponseSuccess;
}

void PortalHotkey::Activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong, const QVariantMap&)
{
    if (session.path() == session_ && shortcutId == ShortcutId)
        emit activated();
}

}  // namespace ql::qt
