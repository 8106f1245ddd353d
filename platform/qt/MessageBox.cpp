// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/MessageBox.h"

#include <QApplication>
#include <QFile>

#include <deque>

namespace ql::qt {
namespace {

std::deque<QMessageBox::StandardButton>& PendingAnswers()
{
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}

std::vector<MessageBox::Request>& AnsweredRequests()
{
    static std::vector<MessageBox::Request> requests;
    return requests;
}

QString OrDefault(const QString& caption, const char* fallback)
{
    return caption.isEmpty() ? QString::fromUtf8(fallback) : caption;
}

const char* IconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information: return "information";
    case QMessageBox::Warning: return "warning";
    case QMessageBox::Critical: return "error";
    case QMessageBox::Question: return "question";
    default: return "none";
    }
}

// Tests that run the program as a process cannot see into its boxes: when
// QLQUERY_BOX_LOG names a file, each box about to be shown adds a line to it
// (icon, caption, text; tab-separated, line breaks as \r and \n). The box
// itself is shown as always and answered from outside.
void LogShownBox(const MessageBox::Request& request)
{
    const QString path = qEnvironmentVariable("QLQUERY_BOX_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString text = request.text;
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    log.write(QString::fromLatin1(IconName(request.icon)).toUtf8() + '\t' + request.caption.toUtf8() + '\t' +
              text.toUtf8() + '\n');
}

}  // namespace

QMessageBox::StandardButton MessageBox::Show(QWidget* parent, const Request& request)
{
    if (!PendingAnswers().empty()) {
        const QMessageBox::StandardButton answer = PendingAnswers().front();
        PendingAnswers().pop_front();
        AnsweredRequests().push_back(request);
        return answer;
    }
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    // Texts carry file names, addresses and messages from outside: never markup.
    box.setTextFormat(Qt::PlainText);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (request.stayOnTop)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    LogShownBox(request);
    const int pressed = box.exec();
    // exec() returns the standard button for boxes made of standard buttons;
    // closing with Esc gives the escape button, or NoButton when there is none.
    return static_cast<QMessageBox::StandardButton>(pressed);
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer) { PendingAnswers().push_back(answer); }

const std::vector<MessageBox::Request>& MessageBox::Answered() { return AnsweredRequests(); }

void MessageBox::ClearAnswered()
{
    AnsweredRequests().clear();
    PendingAnswers().clear();
}

bool MessageBox::HasPendingAnswers() { return !PendingAnswers().empty(); }

void InfoBox(const QString& text, const QString& caption, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    MessageBox::Show(nullptr, {icon, OrDefault(caption, "提示"), text, buttons});
}

void WarningBox(const QString& text, const QString& caption)
{
    MessageBox::Show(nullptr, {QMessageBox::Warning, OrDefault(caption, "警告"), text, QMessageBox::Ok});
}

void ErrorBox(const QString& text, const QString& caption)
{
    MessageBox::Show(nullptr, {QMessageBox::Critical, OrDefault(caption, "错误"), text, QMessageBox::Ok});
}

}  // namespace ql::qt
