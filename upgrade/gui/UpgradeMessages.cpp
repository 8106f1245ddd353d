#include "upgrade/gui/UpgradeMessages.h"

#include "platform/qt/MessageBox.h"
#include "upgrade/UpgradeTexts.h"

#include <QGuiApplication>

namespace ql::upgrade::gui {

int ShowMessageFlags(const std::string& text, const std::string& caption, int flags)
{
    qt::MessageBox::Request r;
    switch (flags & 0xF0) {
    case 16: r.icon = QMessageBox::Critical; break;
    case 32: r.icon = QMessageBox::Question; break;
    case 48: r.icon = QMessageBox::Warning; break;
    case 64: r.icon = QMessageBox::Information; break;
    default: r.icon = QMessageBox::NoIcon; break;
    }
    switch (flags & 0x0F) {
    case 1: r.buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case 3: r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case 4: r.buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: r.buttons = QMessageBox::Ok; break;
    }
    r.caption = QString::fromStdString(caption);
    r.text = QString::fromStdString(text);
    r.stayOnTop = (flags & 0x1000) != 0;
    switch (qt::MessageBox::Show(nullptr, r)) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Ok: return kIdOk;
    default:  // closed without a button: the most cautious answer it offers
        return (r.buttons & QMessageBox::Cancel) ? kIdCancel : (r.buttons & QMessageBox::No) ? kIdNo : kIdOk;
    }
}

int ShowUpgradeMessage(const std::string& text, int flags) { return ShowMessageFlags(text, Text(0), flags); }

int ShowTextMessage(int index, int flags) { return ShowUpgradeMessage(Text(index), flags); }

std::string ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return (title.isEmpty() ? QStringLiteral("qlQuery") : title).toStdString();
}

}  // namespace ql::upgrade::gui
