// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

class QWidget;

namespace ql::qt {

// Every message box of the program goes through here, so tests can answer
// boxes instead of leaving them waiting: an answer queued with SetNextAnswer
// is taken by the next box, which is then recorded but never shown.
class MessageBox {
public:
    struct Request {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool stayOnTop = false;
    };

    // Shows the box modally (application-modal when parent is null) and returns
    // the button the user pressed. The text is shown as plain text.
    static QMessageBox::StandardButton Show(QWidget* parent, const Request& request);

    // Test hooks.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    static const std::vector<Request>& Answered();  // boxes answered from the queue
    static void ClearAnswered();
    static bool HasPendingAnswers();
};

// The three shared boxes. An empty caption is replaced by "提示", "警告" and
// "错误" respectively. InfoBox passes the caller's icon and buttons unchanged.
void InfoBox(const QString& text, const QString& caption = {}, QMessageBox::Icon icon = QMessageBox::Information,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
void WarningBox(const QString& text, const QString& caption = {});
void ErrorBox(const QString& text, const QString& caption = {});

}  // namespace ql::qt
