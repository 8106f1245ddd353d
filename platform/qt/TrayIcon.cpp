// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace ql::qt {

TrayIcon::TrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(icon, this)), singleClick_(new QTimer(this))
{
    icon_->setToolTip(toolTip);
    singleClick_->setSingleShot(true);
    connect(singleClick_, &QTimer::timeout, this, &TrayIcon::clicked);
    // A double click arrives as a click (Trigger) and then DoubleClick.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !singleClick_->isActive()) {
            singleClick_->start(QApplication::doubleClickInterval());
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            singleClick_->stop();
            emit doubleClicked();
        }
    });
}

TrayIcon::~TrayIcon() { icon_->hide(); }

bool TrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::SetContextMenu(QMenu* menu) { icon_->setContextMenu(menu); }

void TrayIcon::Show() { icon_->show(); }

void TrayIcon::Hide() { icon_->hide(); }

bool TrayIcon::IsVisible() const { return icon_->isVisible(); }

bool TrayIcon::HideToTray(QWidget* window)
{
    if (!IsAvailable())
        return false;
    Show();
    // The minimise is still being delivered to the window: hide it once that
    // is over, unless it was restored in the meantime.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
        if (w && w->isMinimized())
            w->hide();
    });
    return true;
}

void TrayIcon::RestoreWindow(QWidget* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ql::qt
