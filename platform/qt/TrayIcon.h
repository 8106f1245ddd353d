// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace ql::qt {

// The window's icon in the notification area, with the hide-on-minimise and
// restore behaviour the main window relies on. Not shown until asked; once
// shown it stays until the object goes.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a notification area right now.
    static bool IsAvailable();

    // The menu opened by the right mouse button (owned by the caller).
    void SetContextMenu(QMenu* menu);

    void Show();
    void Hide();
    bool IsVisible() const;

    // Called when `window` has been minimised: hides it (and so its taskbar
    // entry) and shows the icon. Without a notification area nothing is
    // hidden, since the user would have no way back, and false is returned:
    // the window stays minimised the ordinary way.
    bool HideToTray(QWidget* window);

    // Brings `window` back from the tray or the taskbar: normal state, shown,
    // raised and activated. The icon stays.
    static void RestoreWindow(QWidget* window);

signals:
    // A single left click, told once the double-click interval has passed
    // without a second click, so that a double click is never also a click.
    void clicked();
    void doubleClicked();

private:
    QSystemTrayIcon* icon_;
    QTimer* singleClick_;
};

}  // namespace ql::qt
