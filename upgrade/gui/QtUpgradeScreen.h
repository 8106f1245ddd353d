// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/UpgradeScreen.h"
#include "upgrade/gui/UpgradeForms.h"

#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace ql::upgrade::gui {

// The upgrade's screen made of the program's forms and message boxes.
class QtUpgradeScreen final : public TauUpgradeScreen {
public:
    QtUpgradeScreen() = default;
    ~QtUpgradeScreen() override;
    QtUpgradeScreen(const QtUpgradeScreen&) = delete;
    QtUpgradeScreen& operator=(const QtUpgradeScreen&) = delete;

    // The wizard's picture instead of the built-in one, when set.
    QPixmap WizardPicture;
    // The window CloseProgram closes (its settings are written then); none
    // only ends the event loop.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    bool AskUpgrade(const std::string& releaseNotes) override;
    bool AskPassword(const std::string& fileName, std::string& userName, std::string& password) override;
    int Message(const TauUpgradeMessage& message) override;
    void OpenWizard(const TauWizardLook& look, std::function<void(bool abortConfirmed)> closed) override;
    void WizardFile(const std::string& address, int fileNumber, int fileCount) override;
    void WizardSize(int64_t contentLength) override;
    void WizardProgress(int filePercent, int totalPercent, float kbPerSecond, int64_t secondsLeft) override;
    void WizardFinished() override;
    void CloseWizard() override;
    void RaiseWizard() override;
    void OpenAddress(const std::string& address) override;
    void CloseProgram() override;

    // The open wizard, or null.
    TauVevuVavividuWizardForm* Wizard() const { return wizard_; }

private:
    QPointer<QWidget> mainWindow_;
    // At most one at a time; it deletes itself once closed.
    QPointer<TauVevuVavividuWizardForm> wizard_;
    // Outlives no screen: a wizard still open when the screen goes reports to nobody.
    std::shared_ptr<std::function<void(bool)>> closed_;
    // This screen while it lives, for the wizard that tells it it closed.
    std::shared_ptr<QtUpgradeScreen*> self_ = std::make_shared<QtUpgradeScreen*>(this);
};

}  // namespace ql::upgrade::gui
