// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/gui/QtUpgradeScreen.h"

#include "upgrade/gui/UpgradeForms.h"
#include "platform/qt/QuitSignals.h"
#include "upgrade/gui/UpgradeMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace ql::upgrade::gui {

// self_ and closed_ are shared with the wizard's close handler. Clearing both first means that
// when CloseWizard triggers that handler, it touches neither this screen nor the upgrade's
// callback.
QtUpgradeScreen::~QtUpgradeScreen()
{
    *self_ = nullptr;
    if (closed_)
        *closed_ = nullptr;
    CloseWizard();
}

bool QtUpgradeScreen::AskUpgrade(const std::string& releaseNotes) { return gui::AskUpgrade(releaseNotes); }

bool QtUpgradeScreen::AskPassword(const std::string& fileName, std::string& userName, std::string& password)
{
    return gui::AskPassword(fileName, userName, password);
}

int QtUpgradeScreen::Message(const TauUpgradeMessage& message)
{
    const int answer = ShowMessageFlags(message.text, message.caption, message.flags);
    // Ended by a termination signal: nobody saw it.
    return qt::QuitSignals::Received() ? 0 : answer;
}

void QtUpgradeScreen::OpenWizard(const TauWizardLook& look, std::function<void(bool)> closed)
{
    if (closed_)
        *closed_ = nullptr;  // a wizard still open reports to its own upgrade only
    // Each wizard opening gets its own callback holder, so clearing an earlier holder does not
    // affect this one.
    closed_ = std::make_shared<std::function<void(bool)>>(std::move(closed));
    TauWizardOptions options;
    options.stayOnTop = look.stayOnTop;
    options.hideFileLocation = look.hideFileLocation;
    options.picture = WizardPicture;
    // The handler captures the shared holders rather than `this`. The exchange empties the holder
    // before the call, so the callback runs at most once even if the close is reported twice.
    options.onClosed = [self = self_, report = closed_](bool abortConfirmed) {
        if (QtUpgradeScreen* screen = *self)
            screen->wizard_ = nullptr;
        if (const auto call = std::exchange(*report, nullptr))
            call(abortConfirmed);
    };
    // A wizard still open is kept and shown again instead of made anew.
    if (!wizard_)
        wizard_ = new TauVevuVavividuWizardForm(std::move(options));
    wizard_->show();
}

void QtUpgradeScreen::WizardFile(const std::string& address, int fileNumber, int fileCount)
{
    // Progress updates are dropped when Wizard() gives no form.
    if (auto* wizard = Wizard())
        wizard->SetFile(address, fileNumber, fileCount);
}

void QtUpgradeScreen::WizardSize(int64_t contentLength)
{
    if (auto* wizard = Wizard())
        wizard->SetSize(contentLength);
}

void QtUpgradeScreen::WizardProgress(int filePercent, int totalPercent, float kbPerSecond, int64_t secondsLeft)
{
    if (auto* wizard = Wizard())
        wizard->SetProgress(filePercent, totalPercent, kbPerSecond, secondsLeft);
}

void QtUpgradeScreen::WizardFinished()
{
    if (auto* wizard = Wizard())
        wizard->ShowFinished();
}

void QtUpgradeScreen::CloseWizard()
{
    // wizard_ is cleared before the form closes, so the close handler finds nothing left to clear.
    if (auto* wizard = std::exchange(wizard_, nullptr).data())
        wizard->CloseWithoutAsking();
}

void QtUpgradeScreen::RaiseWizard()
{
    if (auto* wizard = Wizard()) {
        // Shows the form if hidden, lifts it above other windows and gives it focus.
        wizard->show();
        wizard->raise();
        wizard->activateWindow();
    }
}

void QtUpgradeScreen::OpenAddress(const std::string& address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void QtUpgradeScreen::CloseProgram()
{
    // The main form closes (its settings are written) and the program ends.
    if (mainWindow_)
        mainWindow_->window()->close();
    // The main window closes first, so its close handling runs before the event loop is asked to
    // return 0.
    QCoreApplication::exit(0);
}

}  // namespace ql::upgrade::gui
