// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace ql::upgrade {

// What the upgrade dialogs say, in the current language.

// The new-version question: the release notes stand on lines of their own.
std::string UpgradeQuestionText(const std::string& appTitle, const std::string& releaseNotes);

// The download wizard's labels.
std::string WizardCounterText(int fileNumber, int fileCount);
std::string WizardSizeText(int64_t contentLength);  // bytes, shown in KB
std::string WizardRateText(float kbPerSecond);
std::string WizardTimeLeftText(int64_t secondsLeft);  // h:mm:ss
std::string WizardFinishedNote(const std::string& appTitle);

// The password form's explanation for the protected file.
std::string PasswordRequestText(const std::string& fileName);

// The lost-file question: its caption carries the status code.
std::string LostFileCaption(int statusCode);
std::string LostFileText(const std::string& fileName);

// The wizard while it is open: closing it other than by its finish button
// asks first, and a confirmed close aborts the upgrade.
class TauWizardCloseRule {
public:
    enum class Via { FinishButton, Other };
    enum class Outcome { Stay, Close, CloseAndAbort };

    // `confirmAbort` asks the abort question and returns the answer.
    template <typename Ask>
    static Outcome OnCloseRequest(Via via, Ask&& confirmAbort)
    {
        if (via == Via::FinishButton)
            return Outcome::Close;
        return confirmAbort() ? Outcome::CloseAndAbort : Outcome::Stay;
    }
};

}  // namespace ql::upgrade
