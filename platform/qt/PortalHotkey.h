// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A desktop-wide key on Wayland, where no program may grab keys itself: the
// desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts,
// xdg-desktop-portal 1.17 and later). The desktop binds the key, may ask the
// user first and may choose other keys; this object only hears the
// activation. Used only on a Wayland session whose portal offers it.

#include <QDBusConnection>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusObjectPath;

namespace ql::qt {

// keys in the notation of the portal's preferred_trigger ("CTRL+ALT+q").
QString PortalTrigger(const QKeySequence& keys);

class PortalHotkey : public QObject {
    Q_OBJECT

public:
    // Asks the portal on the session bus.
    explicit PortalHotkey(QObject* parent = nullptr);
    // Asks the portal on bus (tests: a private one).
    PortalHotkey(const QDBusConnection& bus, QObject* parent);

    // True on a Wayland session whose desktop portal has global shortcuts.
    static bool Available();

    // Asks the portal for a session and for the one shortcut in it;
    // activated follows each time the desktop reports it pressed.
    void Bind(const QString& description, const QKeySequence& preferred);

    // True once the desktop answered the binding with success: only then
    // may a key reach the program (a portal front end may offer the
    // interface while no desktop behind it binds anything).
    bool Bound() const { return bound_; }

signals:
    void activated();

private slots:
    void SessionCreated(uint response, const QVariantMap& results);
    void ShortcutBound(uint response, const QVariantMap& results);
    void Activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);

private:
    // The path the Response to the call with this token will come on.
    QString RequestPath(const QString& token) const;

    QDBusConnection bus_;
    QString session_;
    QString description_;
    QKeySequence preferred_;
    bool bound_ = false;
};

}  // namespace ql::qt
