// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/UpgradeScreen.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

using upgrade::kBoxButtonsMask;
using upgrade::kBoxYesNo;
using upgrade::kIdNo;
using upgrade::kIdOk;
using upgrade::TauUpgradeMessage;
using upgrade::TauWizardLook;

// The upgrade's screen without a screen: answers come from the test, and
// every call is recorded as one line ("ask Fixes", "message Error #404|...",
// "wizard 2/3 http://...", ...).
class FakeUpgradeScreen final : public upgrade::TauUpgradeScreen {
public:
    // Answers.
    bool acceptUpgrade = true;
    std::deque<int> boxAnswers;  // taken one per box; none left: the most cautious answer
    // Fills in the login, or null to cancel.
    std::function<bool(std::string& user, std::string& password)> login;
    bool finishAtOnce = true;  // the finished wizard is confirmed with its OK at once

    // What was shown.
    std::vector<std::string> calls;
    std::vector<TauUpgradeMessage> messages;
    int lastTotalPercent = -1;
    std::vector<std::string> opened;
    int programCloses = 0;
    int wizardRaises = 0;
    std::function<void()> onCloseProgram;  // what ending the program sets off

    bool WizardOpen() const { return static_cast<bool>(closed_); }
    // The user closes the wizard: with the abort question confirmed, or by
    // the finished page's OK.
    void UserClosesWizard(bool abortConfirmed)
    {
        calls.push_back(abortConfirmed ? "wizard aborted by user" : "wizard ok");
        Close(abortConfirmed);
    }

    bool AskUpgrade(const std::string& releaseNotes) override
    {
        calls.push_back("ask " + releaseNotes);
        return acceptUpgrade;
    }
    bool AskPassword(const std::string& fileName, std::string& userName, std::string& password) override
    {
        calls.push_back("password " + fileName + " " + userName);
        return login && login(userName, password);
    }
    int Message(const TauUpgradeMessage& message) override
    {
        calls.push_back("message " + message.caption + "|" + message.text);
        messages.push_back(message);
        if (!boxAnswers.empty()) {
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        return (message.flags & kBoxButtonsMask) == kBoxYesNo ? kIdNo : kIdOk;
    }
    void OpenWizard(const TauWizardLook& look, std::function<void(bool)> closed) override
    {
        calls.push_back(std::string("wizard open") + (look.stayOnTop ? " on top" : "") +
                        (look.hideFileLocation ? " hidden location" : ""));
        closed_ = std::move(closed);
    }
    void WizardFile(const std::string& address, int fileNumber, int fileCount) override
    {
        calls.push_back("wizard " + std::to_string(fileNumber) + "/" + std::to_string(fileCount) + " " + address);
    }
    void WizardSize(int64_t) override { }
    void WizardProgress(int, int totalPercent, float, int64_t) override { lastTotalPercent = totalPercent; }
    void WizardFinished() override
    {
        calls.push_back("wizard finished");
        if (finishAtOnce)
            UserClosesWizard(false);
    }
    void CloseWizard() override
    {
        calls.push_back("wizard closed");
        Close(false);
    }
    void RaiseWizard() override { ++wizardRaises; }
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    void CloseProgram() override
    {
        ++programCloses;
        if (onCloseProgram)
            onCloseProgram();
    }

private:
    void Close(bool abortConfirmed)
    {
        if (auto closed = std::exchange(closed_, nullptr))
            closed(abortConfirmed);
    }
    std::function<void(bool)> closed_;
};

}  // namespace ql::test
