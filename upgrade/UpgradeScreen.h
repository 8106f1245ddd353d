// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/UpgradeOutcome.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ql::upgrade {

// How the download wizard looks.
struct TauWizardLook {
    bool stayOnTop = true;
    bool hideFileLocation = false;
};

// The upgrade's one way to the user: its questions, boxes and the download
// wizard, the browser and the end of the program. The component decides; an
// implementation only shows and answers (upgrade/gui/ has the one with the
// program's forms; tests use a fake). Every call comes on the user interface
// thread, and the asking ones return only when answered: when the program is
// ending meanwhile they return the cautious answer (no, cancel).
class TauUpgradeScreen {
public:
    virtual ~TauUpgradeScreen() = default;

    // The new-version question; true when the user accepts.
    virtual bool AskUpgrade(const std::string& releaseNotes) = 0;
    // The login for a protected file, showing `userName` and an empty
    // password. On OK both come back in the arguments and true is returned.
    virtual bool AskPassword(const std::string& fileName, std::string& userName, std::string& password) = 0;
    // A message box; returns the button pressed (kIdOk, kIdYes, ...), or 0
    // when the program ended while it was shown.
    virtual int Message(const TauUpgradeMessage& message) = 0;

    // Opens the download wizard. `closed` runs once when it closes, however
    // that happens; `abortConfirmed` tells whether the user closed it during
    // the downloads and confirmed the abort question.
    virtual void OpenWizard(const TauWizardLook& look, std::function<void(bool abortConfirmed)> closed) = 0;
    virtual void WizardFile(const std::string& address, int fileNumber, int fileCount) = 0;
    virtual void WizardSize(int64_t contentLength) = 0;
    virtual void WizardProgress(int filePercent, int totalPercent, float kbPerSecond, int64_t secondsLeft) = 0;
    // The finished page: the wizard closes by its OK button.
    virtual void WizardFinished() = 0;
    // Closes the wizard without asking (the upgrade stopped by itself).
    virtual void CloseWizard() = 0;
    // Brings the open wizard to the front (the user asked for the upgrade again).
    virtual void RaiseWizard() = 0;

    // Opens a web address in the user's browser.
    virtual void OpenAddress(const std::string& address) = 0;
    // Closes the main window and ends the program.
    virtual void CloseProgram() = 0;
};

}  // namespace ql::upgrade
