// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/UpdateInfo.h"

#include <optional>
#include <string>

namespace ql::upgrade {

// Message-box flags as the upgrade has always written them (the Windows
// numbering): the low four bits choose the buttons, the next four the icon,
// and kBoxSystemModal keeps the box above every other window.
enum TauBoxFlag : int {
    kBoxOk = 0x0,
    kBoxOkCancel = 0x1,
    kBoxYesNoCancel = 0x3,
    kBoxYesNo = 0x4,
    kBoxIconError = 0x10,
    kBoxIconQuestion = 0x20,
    kBoxIconWarning = 0x30,
    kBoxIconInformation = 0x40,
    kBoxSystemModal = 0x1000,
};
inline constexpr int kBoxButtonsMask = 0x0F;
inline constexpr int kBoxIconMask = 0xF0;

// The boxes the upgrade shows.
inline constexpr int kErrorBox = kBoxIconError;                                             // 16
inline constexpr int kInformationBox = kBoxIconInformation;                                 // 64
inline constexpr int kAbortQuestionBox = kBoxYesNo | kBoxIconQuestion;                      // 36
inline constexpr int kLostFileQuestionBox = kBoxYesNo | kBoxIconWarning | kBoxSystemModal;  // 0x1034

// A box's answer.
enum TauBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// A message box: its text (already formatted), caption and flags.
struct TauUpgradeMessage {
    std::string text;
    int flags = kBoxOk;
    std::string caption;
};

// A box with the upgrade's caption.
TauUpgradeMessage UpgradeMessage(std::string text, int flags);

// How a check or a download ended, as far as the built-in messages care.
enum class TauCheckOutcome { NoUpdateAvailable, NoInfoFile, HostUnreachable, ConnectionLost };

// The message an outcome shows, if any. A check started by the timer stays
// silent when nothing was found and when the host cannot be reached.
std::optional<TauUpgradeMessage> OutcomeMessage(TauCheckOutcome outcome, const TauVevuVavividuShowMessages& show,
                                                bool autoCheckRunning, const std::string& hostName = {});

// The box of a file that could not be written: its path and the system's
// reason for the error number.
TauUpgradeMessage OutputFailedMessage(const std::string& file, int error);

// The lost-file question for a file and the status code that lost it.
TauUpgradeMessage LostFileQuestion(const std::string& fileName, int statusCode);

}  // namespace ql::upgrade
