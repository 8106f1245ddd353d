// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/UpgradeOutcome.h"

#include "upgrade/texts/UpgradeDialogTexts.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <system_error>

namespace ql::upgrade {

// Every box built here gets the upgrade's common caption; LostFileQuestion uses its own instead.
TauUpgradeMessage UpgradeMessage(std::string text, int flags) { return {std::move(text), flags, Text(txCaption)}; }

// With Defaults(), only ConnectionLost gives a box here. NoUpdateAvailable and HostUnreachable
// also need a check the user started, not one run by the timer, while NoInfoFile and
// ConnectionLost depend only on `show`.
std::optional<TauUpgradeMessage> OutcomeMessage(TauCheckOutcome outcome, const TauVevuVavividuShowMessages& show,
                                                bool autoCheckRunning, const std::string& hostName)
{
    switch (outcome) {
    case TauCheckOutcome::NoUpdateAvailable:
        if (!autoCheckRunning && show.Has(TauShowMessage::mNoUpdateAvailable))
            return UpgradeMessage(Text(txNoUpdate), kInformationBox);
        break;
    case TauCheckOutcome::NoInfoFile:
        if (show.Has(TauShowMessage::mNoInfoFile))
            return UpgradeMessage(Text(txNoInfoFile), kErrorBox);
        break;
    case TauCheckOutcome::HostUnreachable:
        if (!autoCheckRunning && show.Has(TauShowMessage::mHostUnreachable))
            return UpgradeMessage(FormatText(txHostUnreachable, "http://" + hostName), kErrorBox);
        break;
    case TauCheckOutcome::ConnectionLost:
        if (show.Has(TauShowMessage::mConnLost))
            return UpgradeMessage(Text(txConnectionLost), kErrorBox);
        break;
    }
    // Reached when the outcome's box is turned off or suppressed.
    return std::nullopt;
}

TauUpgradeMessage OutputFailedMessage(const std::string& file, int error)
{
    // The error number is turned into the system's description through the generic error category.
    return UpgradeMessage(FormatText(kTextOutputFailed, file, std::generic_category().message(error)), kErrorBox);
}

TauUpgradeMessage LostFileQuestion(const std::string& fileName, int statusCode)
{
    // Yes/no with a warning icon and system-modal, captioned according to the status code rather
    // than with the upgrade's caption.
    return {LostFileText(fileName), kLostFileQuestionBox, LostFileCaption(statusCode)};
}

}  // namespace ql::upgrade
