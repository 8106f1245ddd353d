// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/gui/UpgradeMessages.h"

#include "platform/qt/MessageBox.h"

#include <QGuiApplication>

namespace ql::upgrade::gui {

int ShowMessageFlags(const std::string& text, const std::string& caption, int flags)
{
    qt::MessageBox::Request r;
    // Only the icon bits are compared, and a value matching none of the four kinds shows no icon.
    switch (flags & kBoxIconMask) {
    case kBoxIconError: r.icon = QMessageBox::Critical; break;
    case kBoxIconQuestion: r.icon = QMessageBox::Question; break;
    case kBoxIconWarning: r.icon = QMessageBox::Warning; break;
    case kBoxIconInformation: r.icon = QMessageBox::Information; break;
    default: r.icon = QMessageBox::NoIcon; break;
    }
    // Likewise for the button bits: any other value gives a lone OK.
    switch (flags & kBoxButtonsMask) {
    case kBoxOkCancel: r.buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case kBoxYesNoCancel: r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case kBoxYesNo: r.buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: r.buttons = QMessageBox::Ok; break;
    }
    r.caption = QString::fromStdString(caption);
    r.text = QString::fromStdString(text);
    // System-modal boxes are kept above other windows.
    r.stayOnTop = (flags & kBoxSystemModal) != 0;
    switch (qt::MessageBox::Show(nullptr, r)) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Ok: return kIdOk;
    default:  // closed without a button: the most cautious answer it offers
        // Example: a Yes/No box closed from its frame offers no Cancel, so it returns kIdNo, while
        // an OK-only box returns kIdOk.
        return (r.buttons & QMessageBox::Cancel) ? kIdCancel : (r.buttons & QMessageBox::No) ? kIdNo : kIdOk;
    }
}

std::string ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to the fixed title.
    return (title.isEmpty() ? QStringLiteral("qlQuery") : title).toStdString();
}

}  // namespace ql::upgrade::gui
