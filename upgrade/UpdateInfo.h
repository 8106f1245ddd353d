// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/install/FileList.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::upgrade {

enum class TacUpgradeMethod { umSelfUpgrade = 0, umUseExternalSetup = 1, umRedirectToURL = 2 };
enum class TauVevuVavividuVersionControl { byDate, byNumber };

// Limits of the information file. A larger file is refused like a missing one.
inline constexpr int64_t kMaxInfoFileSize = int64_t(1) << 20;
// A file naming more release files than this, or whose file entries and
// digests take more text than a file of kMaxInfoFileSize holds (values that
// overlap), offers no files at all.
inline constexpr int kMaxInfoFiles = 1000;
// The most bytes a release file may have when its entry declares no "#size".
inline constexpr int64_t kDefaultDownloadLimit = int64_t(512) << 20;

// Value of a key in the information file: found anywhere, ignoring case,
// as key + "=" (+ "{" when braced); runs up to the first control character
// (for braced values up to the first "}") and never into the file's last two
// characters. Empty or missing gives the default.
std::string InfoValue(std::string_view text, std::string_view key, bool braced, const std::string& def = {});

// What an update information file says.
struct TauUpdateInfo {
    std::string date;     // "#date", MM/DD/YYYY
    std::string version;  // "#version"
    std::string message;  // "#message"
    TacUpgradeMethod method = TacUpgradeMethod::umSelfUpgrade;
    // File entries from "#url", "#url0", "#url1", ...: address[=target].
    TauStringList files;
    // For each file entry, the lower-case SHA-256 from the "#sha256" key with
    // the same suffix as its "#url" key, or empty when the file gives none.
    std::vector<std::string> sha256;
    // For each file entry, the most bytes its download may have: the "#size"
    // key with the same suffix (a decimal number), else kDefaultDownloadLimit.
    std::vector<int64_t> sizeLimit;
};

TauUpdateInfo ParseUpdateInfo(std::string_view text);

// When no entry without a target is named like the program, the names of
// those that may be programs (no extension): the first of them that is an
// executable, and not named like one the installation already has, replaces
// the program. Empty when the release leaves no doubt.
std::vector<std::string> ProgramCandidates(const TauUpdateInfo& info, std::string_view programName);
TacUpgradeMethod UpgradeMethodFromText(std::string_view methodValue);

using VersionDate = std::chrono::sys_days;

VersionDate Today();
// MM/DD/YYYY; anything unreadable or impossible gives `today`.
VersionDate ParseVersionDate(std::string_view text, VersionDate today = Today());
std::string FormatVersionDate(VersionDate date);

// Compares two versions of up to four dot-separated numbers (missing parts
// are 0): 1, 0 or -1. When a part is not a number the whole texts are
// compared byte by byte instead.
int CompareVersions(std::string_view a, std::string_view b);

struct TauVersionSettings {
    TauVevuVavividuVersionControl control = TauVevuVavividuVersionControl::byDate;
    std::string versionDate;    // of the running program, MM/DD/YYYY
    std::string versionNumber;  // of the running program
};

// Whether the information describes a release newer than the program: its
// "#version" by number, or its "#date" (today's date when unreadable).
bool IsNewer(const TauUpdateInfo& info, const TauVersionSettings& settings, VersionDate today = Today());
// The same for the information text.
bool IsNewer(std::string_view infoText, const TauVersionSettings& settings, VersionDate today = Today());

// Whether the information text offers an update: newer, with at least one file.
bool UpdateAvailable(std::string_view infoText, const TauVersionSettings& settings, VersionDate today = Today());

// Which built-in messages and dialogs appear.
enum class TauShowMessage : uint8_t {
    mAskUpgrade,
    mConnLost,
    mHostUnreachable,
    mLostFile,
    mNoInfoFile,
    mNoUpdateAvailable,
    mPasswordRequest,
};

class TauVevuVavividuShowMessages {
public:
    TauVevuVavividuShowMessages() = default;
    TauVevuVavividuShowMessages(std::initializer_list<TauShowMessage> items)
    {
        for (TauShowMessage m : items)
            Include(m);
    }
    static TauVevuVavividuShowMessages Defaults()
    {
        return {TauShowMessage::mAskUpgrade, TauShowMessage::mConnLost, TauShowMessage::mLostFile,
                TauShowMessage::mPasswordRequest};
    }
    bool Has(TauShowMessage m) const { return bits_ & Bit(m); }
    void Include(TauShowMessage m) { bits_ |= Bit(m); }
    void Exclude(TauShowMessage m) { bits_ &= uint8_t(~Bit(m)); }
    bool operator==(const TauVevuVavividuShowMessages&) const = default;

private:
    static uint8_t Bit(TauShowMessage m) { return uint8_t(1u << unsigned(m)); }
    uint8_t bits_ = 0;
};

}  // namespace ql::upgrade
