// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/install/ReleaseSignature.h"
#include "upgrade/http/TauCustomHTTP.h"
#include "upgrade/DownloadPlan.h"
#include "upgrade/UpdateInfo.h"
#include "upgrade/install/UpgradePlaces.h"
#include "upgrade/UpgradeScreen.h"
#include "upgrade/texts/UpgradeTexts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ifaddrs;

namespace ql::upgrade {

enum class TacMiscFilesUpgradeBehavior { mfuAlwaysDownload, mfuOnlyIfSizeDifferent };

// The download wizard's settings.
struct TauVevuVavividuWizard {
    bool Enabled = true;
    bool HideFileLocation = false;
    bool StayOnTop = true;
    TauVevuVavividuLanguage Language() const { return language_; }
    // A different value makes that language current (wlAuto detects it again).
    void SetLanguage(TauVevuVavividuLanguage language);

private:
    TauVevuVavividuLanguage language_ = TauVevuVavividuLanguage::wlAuto;
};

// Where an upgrade stands. A check goes Info -> Signature -> Info (the file is
// weighed) and back to Idle, or on to the downloads of an accepted update:
// Downloading -> Finishing -> HandedOver, or back to Idle when it stops.
enum class TauUpgradePhase {
    Idle,         // no check and no upgrade under way
    Info,         // a check: the information file is fetched, then weighed
    Signature,    // a check: the information file is in, its signature is fetched
    Downloading,  // an accepted update: its files are fetched one by one
    Finishing,    // every file fetched: the finished wizard, then the hand-over
    HandedOver,   // the self-upgrade program has the downloads
};

// Who started the check in progress (or the last one).
enum class TauCheckStarter { Player, Timer };

// Where the component reports each of its steps, one line each; tests that
// run the program as a process read them (the wizard finished, the restart
// recognised). Empty: nowhere.
using TauUpgradeTrace = std::function<void(const std::string& line)>;
// A trace that adds each line to the file; none for an empty path.
TauUpgradeTrace TraceToFile(const std::string& path);

// The lost-file code of a download that never reached the server's status:
// a digest that does not match, a target outside every allowed place, a file
// that could not be written.
inline constexpr int kLocalFailureCode = 0;

// The upgrade component: checks the update information file, asks, downloads
// the release next to its targets and hands over to the self-upgrade program.
// It decides; what the user sees goes through its screen. It never throws to
// its callers; outcomes go to its events and its screen.
class TauVevuVavividu : public TauCustomHTTP {
public:
    TauVevuVavividu(UiThread& ui, TauUpgradeScreen& screen, TauUpgradePlaces places = TauUpgradePlaces::Current(),
                    TauUpgradeTrace trace = {});
    ~TauVevuVavividu() override;

    // Settings.
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool on);  // arms or stops the automatic check
    int AutoCheckDelay = 10000;  // ms; also the retry period
    // A transfer of the information file or of its signature ends after this
    // long (ms) whatever still arrives, as a lost connection.
    uint32_t InfoDeadlineMs = 120000;
    TauCacheOptions CacheOptions = kDefaultCacheOptions;
    std::string InfoFileURL = "http://";
    // The key the information file's signature (its address + ".sig") must
    // verify with; a file without a valid signature offers nothing.
    ReleasePublicKey ReleaseKey = BuiltInReleaseKey();
    const std::string& RestartParams() const { return restartParams_; }
    void SetRestartParams(const std::string& params);  // empty stores a single space
    TacMiscFilesUpgradeBehavior MiscFilesUpgrade = TacMiscFilesUpgradeBehavior::mfuAlwaysDownload;
    TauVevuVavividuVersionControl VersionControl = TauVevuVavividuVersionControl::byDate;
    std::string VersionDate;  // MM/DD/YYYY; today's date by default
    bool VersionDateAutoSet = true;
    std::string VersionNumber;
    TauVevuVavividuShowMessages ShowMessages = TauVevuVavividuShowMessages::Defaults();
    TauVevuVavividuWizard Wizard;

    // Events.
    std::function<void(TauVevuVavividu& Sender, const std::string& UpgradeMsg, TacUpgradeMethod UpgradeMethod,
                       TauStringList& Files, bool& CanUpgrade)>
        OnBeginUpgrade;
    std::function<void(TauVevuVavividu& Sender)> OnLaterUpgrade;
    std::function<void(TauVevuVavividu& Sender)> OnNoUpdateAvailable;
    std::function<void(TauVevuVavividu& Sender)> OnNoInfoFile;
    std::function<void(TauVevuVavividu& Sender, const std::string& URL, const std::string& Hostname)> OnHostUnreachable;
    std::function<void(TauVevuVavividu& Sender)> OnConnLost;
    std::function<void(TauVevuVavividu& Sender)> OnAfterRestart;
    std::function<void(TauVevuVavividu& Sender, bool& RestartImediately)> OnEndUpgrade;
    std::function<void(TauVevuVavividu& Sender, const std::string& FileURL, int64_t FileSize, int64_t BytesRead,
                       uint32_t ElapsedTime, int64_t EstimatedTimeLeft, uint8_t PercentsDone, uint8_t TotalPercentsDone,
                       float TransferRate)>
        OnProgress;
    std::function<void(TauVevuVavividu& Sender, const std::string& FileURL, int64_t FileSize, HttpTime FileTime,
                       bool& CanUpgrade)>
        OnFileStart;
    std::function<void(TauVevuVavividu& Sender, const std::string& FileName)> OnFileDone;
    std::function<void(TauVevuVavividu& Sender, const std::string& FileURL, int ErrorCode, bool& ContinueUpgrade)>
        OnLostFile;
    std::function<void(TauVevuVavividu& Sender, const std::string& Realm, bool& TryAgain)> OnPasswordRequest;
    std::function<void(TauVevuVavividu& Sender)> OnDoOwnCloseAppMethod;
    std::function<void(TauVevuVavividu& Sender)> OnAborted;

    // Operations.
    // false: starts a check and returns at once; true: waits (the user
    // interface keeps running) for the information file and only tells
    // whether an update exists.
    bool CheckForUpdate(bool queryOnly);
    // Whether the computer has a network: an interface other than loopback is
    // up with an address (replaceable for tests).
    bool IsOnline() const { return onlineProbe_(); }
    void SetOnlineProbe(std::function<bool()> probe) { onlineProbe_ = std::move(probe); }
    // After start-up, with the program's arguments (the program's name first):
    // raises OnAfterRestart when the first argument is the restart argument
    // the self-upgrade program passed, and reports an upgrade the self-upgrade
    // program had to roll back.
    void Loaded(const std::vector<std::string>& arguments);
    void DownloadNextFile(bool first);
    void RunUpgrade(const std::string& arguments);
    void AbortUpgrade();
    void LaunchUpgradeProgram(const std::string& arguments);
    void DeleteTempFiles();
    void OpenWebAddress(const std::string& address, bool useBrowser);
    void UpdateCheckTimer();
    // The automatic check's timer went off.
    void AutoCheckTimerFired();
    bool AutoCheckArmed() const { return checkArmed_; }
    // The program is ending (a session ending, the main window closed): every
    // wait ends, and an upgrade not yet handed over is abandoned as an abort
    // does, its downloads removed.
    void Terminate();

    // Run-time state.
    const TauStringList& FileList() const { return fileList_; }
    const std::vector<std::string>& FileDigests() const { return fileDigests_; }  // per entry, or empty
    // Per entry: the most bytes its download may have.
    const std::vector<int64_t>& FileSizeLimits() const { return fileSizeLimits_; }
    const std::string& UpgradeMsg() const { return upgradeMsg_; }
    bool UpdateFound() const { return updateFound_; }
    bool AutoChecked() const { return autoChecked_; }
    bool QueryOnly() const { return queryOnly_; }
    // The check in progress was started by the timer.
    bool AutoCheckRunning() const { return checkBy_ == TauCheckStarter::Timer; }
    TauCheckStarter CheckStarter() const { return checkBy_; }
    // The transfer in progress fetches the information file (or its signature).
    bool InfoMode() const { return Checking(); }
    TauUpgradePhase Phase() const { return phase_; }
    int UpgradeMethodCode() const { return upgradeMethodCode_; }
    bool Aborted() const { return aborted_; }
    bool DownloadsComplete() const { return downloadsComplete_; }
    int FileIndex() const { return fileIndex_; }
    const std::string& CurrentFile() const { return currentFile_; }
    const TauUpgradePlaces& Places() const { return places_; }

protected:
    // The automatic check's timer: started with the delay in milliseconds, or
    // stopped with 0. The program's event loop keeps it; it calls
    // AutoCheckTimerFired.
    virtual void ScheduleCheck(int delayMs) { (void)delayMs; }

private:
    bool Checking() const { return phase_ == TauUpgradePhase::Info || phase_ == TauUpgradePhase::Signature; }
    // From the acceptance of an update until it is handed over or given up.
    bool Upgrading() const { return phase_ == TauUpgradePhase::Downloading || phase_ == TauUpgradePhase::Finishing; }
    void Trace(const std::string& line) const;
    void ConnectTransfer();
    void EndCheck();
    void StartDownloads();
    void RefuseDownload(DownloadRefusal why, const std::string& address, const std::string& target);
    void FetchFile(const std::string& address, const std::string& download);
    void FinishDownloads();
    void InfoFileFetched(const std::string& text);
    void SignatureFetched(const std::string& signature);
    void NoInfoFile();
    void NotSigned();
    void InfoFileRead(const std::string& text);
    void FileDownloaded();
    void LostFile(int errorCode);
    void ShowOutcome(TauCheckOutcome outcome, const std::string& hostName = {});
    void StopEverything();
    void SignalWait();
    UiThread::WaitResult WaitForSignal();
    void ForgetDownloads();
    void CloseWizard();
    bool WantsSameSizeSkipped(int64_t contentLength) const;

    TauUpgradeScreen& screen_;
    TauUpgradePlaces places_;
    TauUpgradeTrace trace_;
    bool autoCheck_ = false;
    bool checkArmed_ = false;
    std::string restartParams_ = "/afterupgrade";
    std::function<bool()> onlineProbe_;
    std::shared_ptr<bool> waitEvent_;  // set while a wait is in progress

    TauStringList fileList_;
    std::vector<std::string> fileDigests_;
    std::vector<int64_t> fileSizeLimits_;
    std::string upgradeMsg_;
    TauUpgradePhase phase_ = TauUpgradePhase::Idle;
    TauCheckStarter checkBy_ = TauCheckStarter::Player;
    std::string infoText_;  // the information file, until its signature is checked
    int upgradeMethodCode_ = 0;
    bool updateFound_ = false;
    bool queryOnly_ = false;
    bool autoChecked_ = false;
    bool aborted_ = false;
    bool downloadsComplete_ = false;  // stays set once reached, also through later checks
    bool terminating_ = false;
    bool wizardOpen_ = false;
    int fileIndex_ = 0;
    std::string currentFile_;
    HttpTime fileTime_ = 0;
    std::vector<std::string> downloads_;  // ".uTMP" files this upgrade wrote, until handed over
    std::vector<std::string> checked_;    // those of them received whole and checked: the ones installed
};

// Whether any interface of the list other than loopback is up with an
// address; HasNetworkInterface asks the system's list (getifaddrs).
bool AnyInterfaceOnline(const ::ifaddrs* list);
bool HasNetworkInterface();

}  // namespace ql::upgrade
