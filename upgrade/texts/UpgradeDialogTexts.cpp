// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/texts/UpgradeDialogTexts.h"

#include "upgrade/texts/UpgradeTexts.h"

#include <algorithm>

namespace ql::upgrade {

std::string UpgradeQuestionText(const std::string& appTitle, const std::string& releaseNotes)
{
    // Empty release notes give an empty block, so no blank lines are added. Otherwise the notes
    // are wrapped in line breaks so they stand on lines of their own inside the question.
    const std::string block = releaseNotes.empty() ? std::string() : "\n" + releaseNotes + "\n";
    return FormatText(txNewVersionQuestion, appTitle, block);
}

std::string WizardCounterText(int fileNumber, int fileCount)
{
    return FormatText(txFileCounter, fileNumber, fileCount);
}

// Bytes become KB for the %.1f placeholder. For example, 2048 bytes gives 2.0.
std::string WizardSizeText(int64_t contentLength) { return FormatText(txFileSize, double(contentLength) / 1024.0); }

std::string WizardRateText(float kbPerSecond) { return FormatText(txTransferRate, double(kbPerSecond)); }

std::string WizardTimeLeftText(int64_t secondsLeft)
{
    // Negative estimates are clamped to zero. For example, 3725 s splits into 1 h, 2 min and 5 s,
    // and the %d:%.2d:%.2d format shows 1:02:05.
    const int64_t s = std::max<int64_t>(secondsLeft, 0);
    return FormatText(txTimeLeft, int(s / 3600), int((s / 60) % 60), int(s % 60));
}

std::string WizardFinishedNote(const std::string& appTitle) { return FormatText(txFinishedNote, appTitle); }

std::string PasswordRequestText(const std::string& fileName) { return FormatText(txPasswordRequest, fileName); }

// The caption is joined rather than formatted, so status 404 gives the error text followed by "
// #404".
std::string LostFileCaption(int statusCode) { return Text(txError) + " #" + std::to_string(statusCode); }

std::string LostFileText(const std::string& fileName) { return FormatText(txLostFile, fileName); }

}  // namespace ql::upgrade
