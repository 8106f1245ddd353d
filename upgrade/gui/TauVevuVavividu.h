#pragma once

#include "upgrade/TauCustomHTTP.h"
#include "upgrade/UpdateInfo.h"
#include "upgrade/UpgradePlaces.h"
#include "upgrade/UpgradeTexts.h"

#include <QObject>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
struct ifaddrs;

namespace ql::upgrade::gui {

class QtUiThread;
class TauVevuVavividuWizardForm;

enum class TacMiscFilesUpgradeBehavior { mfuAlwaysDownload, mfuOnlyIfSizeDifferent };

// The download wizard's settings.
struct TauVevuVavividuWizard {
    bool Enabled = true;
    bool HideFileLocation = false;
    QPixmap Pic118x218;  // instead of the built-in picture when set
    bool StayOnTop = true;
    TauVevuVavividuLanguage Language() const { return language_; }
    // A different value makes that language current (wlAuto detects it again).
    void SetLanguage(TauVevuVavividuLanguage language);

private:
    TauVevuVavividuLanguage language_ = TauVevuVavividuLanguage::wlAuto;
};

namespace detail {
// Makes the process's user interface thread before the transfer base needs it.
struct UiThreadHolder {
    UiThreadHolder();
    std::shared_ptr<QtUiThread> ui;
};
}  // namespace detail

// The lost-file code of a download that never reached the server's status:
// a digest that does not match, a target outside every allowed place, a file
// that could not be written.
inline constexpr int kLocalFailureCode = 0;

// The upgrade component: checks the update information file, asks, downloads
// the release next to its targets and hands over to the self-upgrade program.
// It never throws to its callers; outcomes go to its events and its boxes.
class TauVevuVavividu : public QObject, private detail::UiThreadHolder, public TauCustomHTTP {
    Q_OBJECT
public:
    explicit TauVevuVavividu(QObject* parent = nullptr, TauUpgradePlaces places = TauUpgradePlaces::Current());
    ~TauVevuVavividu() override;

    // Settings.
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool on);  // arms or stops the automatic check
    int AutoCheckDelay = 10000;  // ms; also the retry period
    TauCacheOptions CacheOptions = kDefaultCacheOptions;
    std::string InfoFileURL = "http://";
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
    std::function<void(TauVevuVavividu& Sender, const std::string& URL, const std::string& Hostname)>
        OnHostUnreachable;
    std::function<void(TauVevuVavividu& Sender)> OnConnLost;
    std::function<void(TauVevuVavividu& Sender)> OnAfterRestart;
    std::function<void(TauVevuVavividu& Sender, bool& RestartImediately)> OnEndUpgrade;
    std::function<void(TauVevuVavividu& Sender, const std::string& FileURL, int64_t FileSize, int64_t BytesRead,
                       uint32_t ElapsedTime, int64_t EstimatedTimeLeft, uint8_t PercentsDone,
                       uint8_t TotalPercentsDone, float TransferRate)>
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
    // false: starts a check and returns at once; true: waits (the GUI keeps
    // running) for the information file and only tells whether an update exists.
    bool CheckForUpdate(bool queryOnly);
    // Whether the computer has a network: an interface other than loopback is
    // up with an address (replaceable for tests).
    bool IsOnline() const { return onlineProbe_(); }
    void SetOnlineProbe(std::function<bool()> probe) { onlineProbe_ = std::move(probe); }
    // After start-up: raises OnAfterRestart when the first argument is the
    // restart argument the self-upgrade program passed, and reports an upgrade
    // the self-upgrade program had to roll back.
    void Loaded(const QStringList& arguments);
    void DownloadNextFile(bool first);
    void RunUpgrade(const std::string& arguments);
    void AbortUpgrade();
    void LaunchUpgradeProgram(const std::string& arguments);
    void DeleteTempFiles();
    void OpenWebAddress(const std::string& address, bool useBrowser);
    void UpdateCheckTimer();
    // The automatic check's timer went off (tests drive it through here).
    void AutoCheckTimerFired();
    bool AutoCheckArmed() const;

    // Run-time state.
    TauStringList FileList;
    std::vector<std::string> FileDigests;  // per entry: expected SHA-256 or empty
    std::vector<int64_t> FileSizeLimits;   // per entry: the most bytes its download may have
    std::string UpgradeMsg;
    bool UpdateFound = false;
    bool QueryOnly = false;
    bool AutoChecked = false;
    bool AutoCheckRunning = false;
    bool InfoMode = false;
    int UpgradeMethodCode = 0;
    bool Aborted = false;
    bool DownloadsComplete = false;
    int FileIndex = 0;
    std::string CurrentFile;
    HttpTime FileTime = 0;
    const TauUpgradePlaces& Places() const { return places_; }

private:
    void ConnectTransfer();
    void InfoFileMissing();
    void InfoFileRead(const std::string& text);
    void FileDownloaded();
    void LostFile(int errorCode);
    void StopEverything();
    void SignalWait();
    bool WaitForSignal();
    void ForgetDownloads();
    void CloseApplication();

    TauUpgradePlaces places_;
    bool autoCheck_ = false;
    std::string restartParams_ = "/afterupgrade";
    std::function<bool()> onlineProbe_;
    QTimer* checkTimer_ = nullptr;
    std::shared_ptr<bool> waitEvent_;  // set while a wait is in progress
    std::vector<std::string> downloads_;  // ".uTMP" files this upgrade wrote
};

// Whether any interface of the list other than loopback is up with an
// address; HasNetworkInterface asks the system's list (getifaddrs).
bool AnyInterfaceOnline(const ::ifaddrs* list);
bool HasNetworkInterface();

// Tests that run the program as a process cannot see the upgrade's state
// (the wizard finished, the restart recognised): when QLQUERY_UPGRADE_LOG
// names a file, each step adds a line to it; nothing otherwise.
void TestTrace(const std::string& line);

}  // namespace ql::upgrade::gui
