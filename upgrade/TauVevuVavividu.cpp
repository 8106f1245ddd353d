// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/TauVevuVavividu.h"

#include "platform/AsciiCase.h"
#include "platform/PrivateDir.h"

#include "upgrade/install/UpgradeFiles.h"
#include "upgrade/install/UpgradeLauncher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace ql::upgrade {

namespace {

// A download is this user's alone until the self-upgrade program gives it its mode.
constexpr mode_t kDownloadMode = 0600;

bool ExistingFileSize(const std::string& path, int64_t& size)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

}  // namespace

void TauVevuVavividuWizard::SetLanguage(TauVevuVavividuLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    SetCurrentLanguage(language);
}

bool AnyInterfaceOnline(const ::ifaddrs* list)
{
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)
            return true;
    }
    return false;
}

bool HasNetworkInterface()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    const bool online = AnyInterfaceOnline(list);
    ::freeifaddrs(list);
    return online;
}

TauUpgradeTrace TraceToFile(const std::string& path)
{
    if (path.empty())
        return {};
    return [path](const std::string& line) { std::ofstream(path, std::ios::app) << line << '\n' << std::flush; };
}

TauVevuVavividu::TauVevuVavividu(UiThread& ui, TauUpgradeScreen& screen, TauUpgradePlaces places, TauUpgradeTrace trace)
    : TauCustomHTTP(ui),
      screen_(screen),
      places_(std::move(places)),
      trace_(std::move(trace)),
      onlineProbe_(&HasNetworkInterface)
{
    OutputFileAttributes.Incomplete = atrHidden | atrTemporary;
    OutputFileAttributes.Complete = atrArchive | atrHidden | atrTemporary;
    ConnectTransfer();
    // What an earlier upgrade left: its moves finished or undone, its
    // hand-over directory and downloads removed. An installation is only
    // read: nothing of it is looked at.
    if (!places_.installed)
        RecoverInterruptedUpgrade(places_.appDir, places_.tempDir);
    VersionDate = FormatVersionDate(Today());
}

TauVevuVavividu::~TauVevuVavividu()
{
    autoCheck_ = false;
    SignalWait();
    CloseWizard();
    // The worker ends before the settings go; its notifications must not
    // reach a half-destroyed component meanwhile.
    Thread().Shutdown();
    // Downloads never handed over are not left for anyone to install.
    ForgetDownloads();
}

void TauVevuVavividu::Trace(const std::string& line) const
{
    if (trace_)
        trace_(line);
}

void TauVevuVavividu::SetAutoCheck(bool on)
{
    if (on == autoCheck_)
        return;
    autoCheck_ = on;
    UpdateCheckTimer();
}

void TauVevuVavividu::SetRestartParams(const std::string& params) { restartParams_ = params.empty() ? " " : params; }

void TauVevuVavividu::UpdateCheckTimer()
{
    checkArmed_ = autoCheck_ && !autoChecked_ && AutoCheckDelay > 0 && !terminating_;
    ScheduleCheck(checkArmed_ ? AutoCheckDelay : 0);
}

void TauVevuVavividu::AutoCheckTimerFired()
{
    // Offline: nothing now; the periodic timer comes back after the delay.
    if (!IsOnline() || !autoCheck_ || terminating_)
        return;
    Trace("automatic check");
    autoChecked_ = true;
    UpdateCheckTimer();
    CheckForUpdate(false);
    checkBy_ = TauCheckStarter::Timer;
}

bool TauVevuVavividu::CheckForUpdate(bool queryOnly)
{
    if (terminating_)
        return updateFound_;
    if (queryOnly)
        queryOnly_ = true;
    aborted_ = false;
    checkBy_ = TauCheckStarter::Player;
    // From the acceptance of an update until it is handed over or given up a
    // check only brings its wizard to the front: it would replace the files
    // the upgrade is about to install.
    if (Upgrading()) {
        if (wizardOpen_)
            screen_.RaiseWizard();
    } else if (!IsTransferring()) {
        // A transfer ends before its outcome is told, so a check asked for
        // from there (or while the last worker winds down) starts at once.
        Trace("check");
        phase_ = TauUpgradePhase::Info;
        CacheFlags = CacheOptions | coPragmaNoCache;
        URL = InfoFileURL;
        // Its own address may use every scheme; a file too large is refused.
        AllowedSchemes = kEveryScheme;
        MaxBodySize = kMaxInfoFileSize;
        Deadline = InfoDeadlineMs;
        OutputFileName.clear();
        DigestOutput = false;
        ReleaseTransfer();
        Download(false);
    }
    // Only a check under way answers; the downloads of an upgrade never would.
    if (queryOnly && Checking())
        WaitForSignal();
    queryOnly_ = false;
    return updateFound_;
}

void TauVevuVavividu::Terminate()
{
    if (terminating_)
        return;
    Trace("terminate");
    terminating_ = true;
    UpdateCheckTimer();
    // Once handed over, the downloads are the self-upgrade program's.
    if (Upgrading())
        AbortUpgrade();
    else
        StopEverything();
}

void TauVevuVavividu::SignalWait()
{
    if (waitEvent_)
        *waitEvent_ = true;
}

UiThread::WaitResult TauVevuVavividu::WaitForSignal()
{
    if (terminating_)
        return UiThread::WaitResult::Terminated;
    // Each wait has an event of its own: a signal before it began does not count.
    auto event = std::make_shared<bool>(false);
    waitEvent_ = event;
    const auto result = Ui().WaitWhileProcessing([event] { return *event; }, 0);
    if (waitEvent_ == event)
        waitEvent_.reset();
    return result;
}

void TauVevuVavividu::ShowOutcome(TauCheckOutcome outcome, const std::string& hostName)
{
    if (const auto message = OutcomeMessage(outcome, ShowMessages, AutoCheckRunning(), hostName))
        screen_.Message(*message);
}

bool TauVevuVavividu::WantsSameSizeSkipped(int64_t contentLength) const
{
    if (MiscFilesUpgrade != TacMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent || contentLength == 0 ||
        fileList_.Count() <= 1)
        return false;
    const std::string local = currentFile_.substr(0, currentFile_.size() - kTempSuffixLength);
    // The program's own executable is always fetched.
    if (EqualNoCaseAscii(LastPathComponent(local), LastPathComponent(places_.exeName)))
        return false;
    int64_t size = 0;
    return ExistingFileSize(local, size) && contentLength == size;
}

void TauVevuVavividu::ConnectTransfer()
{
    OnTransferDone = [this](TauCustomHTTP&, const std::string&, int64_t, const std::string* data) {
        const std::string body = data ? *data : std::string();
        switch (phase_) {
        case TauUpgradePhase::Info: InfoFileFetched(body); break;
        case TauUpgradePhase::Signature: SignatureFetched(body); break;
        case TauUpgradePhase::Downloading: FileDownloaded(); break;
        case TauUpgradePhase::Idle:
        case TauUpgradePhase::Finishing:
        case TauUpgradePhase::HandedOver: break;  // nothing of theirs is fetched
        }
    };
    OnHttpError = [this](TauCustomHTTP&, int status, const std::string*) {
        if (!Checking()) {
            LostFile(status);
            return;
        }
        if (phase_ == TauUpgradePhase::Signature) {
            Trace("no signature " + std::to_string(status));
            NotSigned();
            return;
        }
        Trace("no information file " + std::to_string(status));
        NoInfoFile();
    };
    OnNoResponse = [this](TauCustomHTTP&) {
        const std::string host = UrlHostName();
        Trace("host unreachable " + host);
        if (OnHostUnreachable)
            OnHostUnreachable(*this, URL, host);
        if (AutoCheckRunning()) {
            // Tried again after the delay, silently.
            autoChecked_ = false;
            UpdateCheckTimer();
        }
        ShowOutcome(TauCheckOutcome::HostUnreachable, host);
        StopEverything();
    };
    OnTransferBroken = [this](TauCustomHTTP&, const std::string&, int64_t, int64_t, const std::string*) {
        Trace("connection lost");
        if (OnConnLost)
            OnConnLost(*this);
        // The automatic check keeps quiet about its own information file.
        if (!(Checking() && AutoCheckRunning()))
            ShowOutcome(TauCheckOutcome::ConnectionLost);
        StopEverything();
    };
    // Larger than an information file may be, or than the file's entry declares.
    OnSizeExceeded = [this](TauCustomHTTP&, int64_t limit) {
        Trace("too large " + URL + " " + std::to_string(limit));
        if (phase_ == TauUpgradePhase::Signature)
            NotSigned();
        else if (Checking())
            NoInfoFile();
        else
            LostFile(kLocalFailureCode);
    };
    // A full disk, for one: the upgrade stops, saying which file and why.
    OnOutputFailed = [this](TauCustomHTTP&, const std::string& file, int error) {
        Trace("cannot write " + file);
        screen_.Message(OutputFailedMessage(file, error));
        StopEverything();
    };
    OnAuthorizationRequest = [this](TauCustomHTTP&, const std::string& realm, bool& tryAgain) {
        if (OnPasswordRequest)
            OnPasswordRequest(*this, realm, tryAgain);
        if (tryAgain || !ShowMessages.Has(TauShowMessage::mPasswordRequest))
            return;
        Trace("password " + UrlFileName());
        if (screen_.AskPassword(UrlFileName(), HTTPUsername, HTTPPassword))
            tryAgain = true;
        else
            AbortUpgrade();
    };
    OnResponseHeaders = [this](TauCustomHTTP&, int, const std::string&, const std::string&, const std::string&,
                               const std::string&, int64_t contentLength, const std::string&, HttpTime,
                               HttpTime lastModified, HttpTime, const std::string&, bool& keepGoing) {
        if (phase_ != TauUpgradePhase::Downloading)
            return;
        fileTime_ = lastModified;
        if (wizardOpen_)
            screen_.WizardSize(contentLength);
        if (WantsSameSizeSkipped(contentLength))
            keepGoing = false;
        if (OnFileStart)
            OnFileStart(*this, URL, contentLength, lastModified, keepGoing);
    };
    OnTransferSkipped = [this](TauCustomHTTP&) {
        // The local copy stays: the empty file started for it goes.
        ::unlink(currentFile_.c_str());
        DownloadNextFile(false);
    };
    OnTransferProgress = [this](TauCustomHTTP&, const std::string&, int64_t totalSize, int64_t bytesSoFar,
                                uint32_t elapsed, int64_t secondsLeft, uint8_t percentDone, float rate,
                                const std::string*) {
        if (phase_ != TauUpgradePhase::Downloading)
            return;
        const int count = std::max(1, fileList_.Count());
        const auto total = uint8_t(std::lround(double(fileIndex_) * 100.0 / count) + percentDone / count);
        if (OnProgress)
            OnProgress(*this, URL, totalSize, bytesSoFar, elapsed, secondsLeft, percentDone, total, rate);
        if (wizardOpen_)
            screen_.WizardProgress(percentDone, total, rate, secondsLeft);
    };
}

void TauVevuVavividu::InfoFileFetched(const std::string& text)
{
    // Whoever serves the information file does not decide alone what is
    // installed: its signature, beside it, is fetched next.
    infoText_ = text;
    phase_ = TauUpgradePhase::Signature;
    // What a file from the web names, its signature too, comes from the web only.
    AllowedSchemes = SchemesNamedFrom(URL);
    URL = InfoFileURL + std::string(kSignatureSuffix);
    OutputFileName.clear();
    DigestOutput = false;
    ReleaseTransfer();
    Download(false);
}

void TauVevuVavividu::SignatureFetched(const std::string& signature)
{
    phase_ = TauUpgradePhase::Info;
    const std::string text = std::move(infoText_);
    infoText_.clear();
    if (!VerifyReleaseSignature(text, signature, ReleaseKey)) {
        Trace("bad signature");
        NotSigned();
        return;
    }
    InfoFileRead(text);
}

// The check ends without an information file (none, or none with a valid signature).
void TauVevuVavividu::NoInfoFile()
{
    infoText_.clear();
    EndCheck();
    SignalWait();
    if (OnNoInfoFile)
        OnNoInfoFile(*this);
    ShowOutcome(TauCheckOutcome::NoInfoFile);
}

// An information file was found but not signed with the release key: a check
// the player asked for says so; otherwise it ends as one without a file.
void TauVevuVavividu::NotSigned()
{
    if (AutoCheckRunning() || queryOnly_) {
        NoInfoFile();
        return;
    }
    infoText_.clear();
    EndCheck();
    SignalWait();
    if (OnNoInfoFile)
        OnNoInfoFile(*this);
    screen_.Message(UpgradeMessage(FormatText(kTextNotSigned, InfoFileURL), kErrorBox));
}

void TauVevuVavividu::InfoFileRead(const std::string& text)
{
    const TauUpdateInfo info = ParseUpdateInfo(text);
    fileList_ = info.files;
    fileDigests_ = info.sha256;
    fileSizeLimits_ = info.sizeLimit;
    const TauVersionSettings version{VersionControl, VersionDate, VersionNumber};
    if (IsNewer(info, version) && !fileList_.Empty()) {
        Trace("update found " + std::to_string(fileList_.Count()));
        updateFound_ = true;
        upgradeMsg_ = info.message;
        upgradeMethodCode_ = int(info.method);
        bool canUpgrade = updateFound_;
        if (OnBeginUpgrade)
            OnBeginUpgrade(*this, upgradeMsg_, info.method, fileList_, canUpgrade);
        updateFound_ = canUpgrade;
        if (!queryOnly_) {
            if (!canUpgrade || (ShowMessages.Has(TauShowMessage::mAskUpgrade) && !screen_.AskUpgrade(upgradeMsg_)) ||
                terminating_) {
                Trace("later");
                if (OnLaterUpgrade)
                    OnLaterUpgrade(*this);
            } else if (info.method == TacUpgradeMethod::umRedirectToURL) {
                if (SchemeAllowed(fileList_[0], AllowedSchemes))
                    OpenWebAddress(fileList_[0], true);
                else
                    Trace("refused address " + fileList_[0]);
            } else {
                DownloadNextFile(true);
            }
        }
    } else {
        Trace("no update");
        if (OnNoUpdateAvailable)
            OnNoUpdateAvailable(*this);
        ShowOutcome(TauCheckOutcome::NoUpdateAvailable);
    }
    EndCheck();
    SignalWait();
}

// The check is over, unless it started the downloads or a newer check is
// under way (asked for while a question of this one waited).
void TauVevuVavividu::EndCheck()
{
    if (Checking() && !IsTransferring())
        phase_ = TauUpgradePhase::Idle;
}

void TauVevuVavividu::DownloadNextFile(bool first)
{
    if (terminating_)
        return;
    if (first)
        StartDownloads();
    else
        ++fileIndex_;

    if (fileIndex_ >= fileList_.Count()) {
        FinishDownloads();
        return;
    }
    const std::string address = fileList_.Name(fileIndex_);
    if (wizardOpen_)
        screen_.WizardFile(address, fileIndex_ + 1, fileList_.Count());
    URL = address;
    const size_t index = size_t(fileIndex_);
    const std::string target = fileList_.Value(fileIndex_);
    const DownloadPlan plan =
        PlanDownload(address, target, index < fileDigests_.size() ? fileDigests_[index] : "", places_, AllowedSchemes);
    if (plan.refused) {
        RefuseDownload(*plan.refused, address, target);
        return;
    }
    if (plan.namedTarget) {
        fileList_.SetValue(fileIndex_, plan.target);
        ForceDirectories(plan.target);
    }
    FetchFile(address, plan.download);
}

void TauVevuVavividu::StartDownloads()
{
    phase_ = TauUpgradePhase::Downloading;
    CacheFlags = CacheOptions;
    fileIndex_ = 0;
    downloads_.clear();
    checked_.clear();
    if (Wizard.Enabled) {
        wizardOpen_ = true;
        screen_.OpenWizard({Wizard.StayOnTop, Wizard.HideFileLocation}, [this](bool abortConfirmed) {
            wizardOpen_ = false;
            SignalWait();
            if (abortConfirmed)
                AbortUpgrade();
        });
    }
}

void TauVevuVavividu::RefuseDownload(DownloadRefusal why, const std::string& address, const std::string& target)
{
    switch (why) {
    case DownloadRefusal::Address: Trace("refused address " + address); break;
    case DownloadRefusal::NoDigest: Trace("no digest " + address); break;
    case DownloadRefusal::Target:
        // A target that climbs out of every allowed place is never written.
        Trace("refused target " + target);
        fileList_.SetValue(fileIndex_, "");
        break;
    }
    currentFile_.clear();
    LostFile(kLocalFailureCode);
}

void TauVevuVavividu::FetchFile(const std::string& address, const std::string& download)
{
    currentFile_ = download;
    downloads_.push_back(currentFile_);
    // Wherever it lies, a start after a kill finds it there.
    RecordDownloads(places_.appDir, downloads_);
    // A file of its own, started empty: whatever stood under the name (a
    // download a killed run left, a link) is neither resumed nor followed.
    ::unlink(currentFile_.c_str());
    if (!WriteNewFile(currentFile_, {}, kDownloadMode)) {
        LostFile(kLocalFailureCode);
        return;
    }
    OutputFileName = currentFile_;
    // Hashed by the transfer's worker, where a large file keeps no window waiting.
    DigestOutput = true;
    Deadline = 0;  // a large file takes the time it takes
    const size_t index = size_t(fileIndex_);
    MaxBodySize = index < fileSizeLimits_.size() ? fileSizeLimits_[index] : kDefaultDownloadLimit;
    fileTime_ = 0;
    Trace("download " + address);
    ReleaseTransfer();
    Download(false);
}

// Every entry done: the finished wizard waits for its OK, then the downloads
// are handed over.
void TauVevuVavividu::FinishDownloads()
{
    phase_ = TauUpgradePhase::Finishing;
    if (wizardOpen_) {
        screen_.WizardFinished();
        Trace("wizard finished");
        // A screen may close the finished wizard before it returns.
        const auto waited = wizardOpen_ ? WaitForSignal() : UiThread::WaitResult::Done;
        if (aborted_)
            return;
        if (waited == UiThread::WaitResult::Terminated || terminating_) {
            // The program ends before the user said OK: nothing is installed.
            AbortUpgrade();
            return;
        }
    }
    downloadsComplete_ = true;
    bool restartImmediately = true;
    if (OnEndUpgrade)
        OnEndUpgrade(*this, restartImmediately);
    if (restartImmediately)
        RunUpgrade({});
}

void TauVevuVavividu::FileDownloaded()
{
    const size_t index = size_t(fileIndex_);
    if (index >= fileDigests_.size() || OutputSha256 != fileDigests_[index]) {
        // Never installed: the download is not what the release names.
        Trace("digest mismatch " + URL);
        ::unlink(currentFile_.c_str());
        LostFile(kLocalFailureCode);
        return;
    }
    if (fileTime_ != 0) {
        // The server's modification time; Linux keeps no creation time to set.
        const timeval times[2] = {{time_t(fileTime_), 0}, {time_t(fileTime_), 0}};
        ::utimes(currentFile_.c_str(), times);
    }
    checked_.push_back(currentFile_);
    Trace("file done " + currentFile_);
    if (OnFileDone)
        OnFileDone(*this, currentFile_);
    DownloadNextFile(false);
}

void TauVevuVavividu::LostFile(int errorCode)
{
    Trace("lost file " + URL + " " + std::to_string(errorCode));
    // A lost file is left out of the upgrade: nothing of it may be installed.
    if (!currentFile_.empty())
        ::unlink(currentFile_.c_str());
    if (fileIndex_ < fileList_.Count() && !fileList_.Value(fileIndex_).empty())
        fileList_.SetValue(fileIndex_, "");
    bool continueUpgrade = false;
    if (OnLostFile)
        OnLostFile(*this, URL, errorCode, continueUpgrade);
    if (ShowMessages.Has(TauShowMessage::mLostFile))
        continueUpgrade = screen_.Message(LostFileQuestion(UrlFileName(), errorCode)) == kIdYes;
    if (continueUpgrade && !terminating_)
        DownloadNextFile(false);
    else
        AbortUpgrade();
}

void TauVevuVavividu::CloseWizard()
{
    if (!wizardOpen_)
        return;
    screen_.CloseWizard();
    wizardOpen_ = false;
}

void TauVevuVavividu::StopEverything()
{
    SignalWait();
    // A download the worker opened after ForgetDownloads below goes too.
    AbortTransfer(true, false);
    CloseWizard();
    // A stopped upgrade installs nothing later: its downloads go.
    if (!Checking())
        ForgetDownloads();
    if (phase_ != TauUpgradePhase::HandedOver)
        phase_ = TauUpgradePhase::Idle;
}

void TauVevuVavividu::ForgetDownloads()
{
    for (const std::string& file : downloads_)
        ::unlink(file.c_str());
    if (!downloads_.empty())
        RecordDownloads(places_.appDir, {});
    downloads_.clear();
    checked_.clear();
}

void TauVevuVavividu::AbortUpgrade()
{
    Trace("aborted");
    aborted_ = true;
    StopEverything();
    DeleteTempFiles();
    if (OnAborted)
        OnAborted(*this);
}

void TauVevuVavividu::DeleteTempFiles()
{
    ForgetDownloads();
    upgrade::DeleteTempFiles(places_.appDir);
}

void TauVevuVavividu::RunUpgrade(const std::string& arguments)
{
    if (!downloadsComplete_)
        DeleteTempFiles();
    LaunchUpgradeProgram(arguments.empty() ? restartParams_ + std::to_string(upgradeMethodCode_) : arguments);
}

void TauVevuVavividu::LaunchUpgradeProgram(const std::string& arguments)
{
    // Only the downloads received whole and checked are handed over; a
    // skipped or unfinished one goes.
    for (const std::string& file : downloads_)
        if (std::find(checked_.begin(), checked_.end(), file) == checked_.end())
            ::unlink(file.c_str());
    int error = 0;
    const std::optional<std::string> handOver = PrepareHandOver(places_.tempDir, fileList_, checked_, &error);
    if (!handOver || !StartUpgradeProgram(*handOver, places_.exeName, arguments, &error)) {
        // Without the self-upgrade program nothing would install the downloads:
        // the program keeps running as it is, and nothing is left for a later
        // upgrade to pick up by mistake.
        Trace("upgrade program not started");
        if (handOver)
            RemoveHandOver(*handOver);
        DeleteTempFiles();
        phase_ = TauUpgradePhase::Idle;
        screen_.Message(
            UpgradeMessage(error != 0 ? FormatText(kTextUpgraderNotStartedWhy, places_.tempDir, std::strerror(error))
                                      : FormatText(kTextUpgraderNotStarted, places_.tempDir),
                           kErrorBox));
        if (OnAborted)
            OnAborted(*this);
        return;
    }
    // Handed over: the downloads are the self-upgrade program's now.
    downloads_.clear();
    RecordDownloads(places_.appDir, {});
    phase_ = TauUpgradePhase::HandedOver;
    Trace("upgrade program started " + places_.exeName + " +" + arguments);
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod(*this);
    else
        screen_.CloseProgram();
}

void TauVevuVavividu::OpenWebAddress(const std::string& address, bool)
{
    // The desktop's own choice of browser stands in for the registered
    // ".html" program.
    const std::string full = address.find("://") == std::string::npos ? "http://" + address : address;
    Trace("open " + full);
    screen_.OpenAddress(full);
}

void TauVevuVavividu::Loaded(const std::vector<std::string>& arguments)
{
    if (!places_.installed) {
        // The self-upgrade program's report when the state directory could not hold it.
        if (const char* report = std::getenv(kUpgradeReportVariable); report && *report) {
            const std::string text = report;
            ::unsetenv(kUpgradeReportVariable);
            screen_.Message(UpgradeMessage(text, kErrorBox));
        }
        // Removed once shown: a program ended while it shows keeps it for its next start.
        if (const auto failure = ReadUpgradeFailure(places_.appDir)) {
            if (screen_.Message(UpgradeMessage(*failure, kErrorBox)) != 0 && !terminating_)
                RemoveUpgradeFailure(places_.appDir);
        }
    }
    if (arguments.size() < 2)
        return;
    // The self-upgrade program restarts with the restart argument followed by
    // the method digit; the bare argument is accepted too.
    const std::string& first = arguments[1];
    const std::string& params = restartParams_;
    const bool restarted =
        first == params || (first.size() == params.size() + 1 && first.compare(0, params.size(), params) == 0 &&
                            first.back() >= '0' && first.back() <= '9');
    if (!restarted)
        return;
    Trace("after restart " + first);
    if (OnAfterRestart)
        OnAfterRestart(*this);
}

}  // namespace ql::upgrade
