#include "upgrade/gui/TauVevuVavividu.h"

#include "upgrade/UpgradeDialogTexts.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/UpgradeLauncher.h"
#include "upgrade/gui/QtUiThread.h"
#include "upgrade/gui/UpgradeForms.h"
#include "upgrade/gui/UpgradeMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <system_error>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace ql::upgrade::gui {

namespace {

std::string LastPathComponent(const std::string& address)
{
    return address.substr(address.find_last_of("/\\") + 1);
}

bool ExistingFileSize(const std::string& path, int64_t& size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

void TauVevuVavividuWizard::SetLanguage(TauVevuVavividuLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    SetCurrentLanguage(language);
}

detail::UiThreadHolder::UiThreadHolder() : ui(QtUiThread::Acquire()) {}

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

void TestTrace(const std::string& line)
{
    static const char* const path = std::getenv("QLQUERY_UPGRADE_LOG");
    if (path && *path)
        std::ofstream(path, std::ios::app) << line << '\n' << std::flush;
}

TauVevuVavividu::TauVevuVavividu(QObject* parent, TauUpgradePlaces places)
    : QObject(parent), TauCustomHTTP(*ui), places_(std::move(places)), onlineProbe_(&HasNetworkInterface)
{
    OutputFileAttributes.Incomplete = atrHidden | atrTemporary;
    OutputFileAttributes.Complete = atrArchive | atrHidden | atrTemporary;
    ConnectTransfer();
    DeleteUpgradeProgram(places_.tempDir);
    VersionDate = FormatVersionDate(Today());
    checkTimer_ = new QTimer(this);
    connect(checkTimer_, &QTimer::timeout, this, &TauVevuVavividu::AutoCheckTimerFired);
}

TauVevuVavividu::~TauVevuVavividu()
{
    SetAutoCheck(false);
    SignalWait();
    // The transfer base ends its worker before the settings go; its
    // notifications must not reach a half-destroyed component meanwhile.
    Thread().Shutdown();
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
    checkTimer_->stop();
    if (autoCheck_ && !AutoChecked && AutoCheckDelay > 0)
        checkTimer_->start(AutoCheckDelay);
}

bool TauVevuVavividu::AutoCheckArmed() const { return checkTimer_->isActive(); }

void TauVevuVavividu::AutoCheckTimerFired()
{
    // Offline: nothing now; the periodic timer comes back after the delay.
    if (!IsOnline() || !autoCheck_)
        return;
    TestTrace("automatic check");
    AutoChecked = true;
    UpdateCheckTimer();
    CheckForUpdate(false);
    AutoCheckRunning = true;
}

bool TauVevuVavividu::CheckForUpdate(bool queryOnly)
{
    if (queryOnly)
        QueryOnly = true;
    Aborted = false;
    AutoCheckRunning = false;
    if (!IsTransferring()) {
        TestTrace("check");
        InfoMode = true;
        CacheFlags = CacheOptions | coPragmaNoCache;
        URL = InfoFileURL;
        // Its own address may use every scheme; a file too large is refused.
        AllowedSchemes = kEveryScheme;
        MaxBodySize = kMaxInfoFileSize;
        OutputFileName.clear();
        DigestOutput = false;
        ReleaseTransfer();
        Download(false);
    }
    if (queryOnly)
        WaitForSignal();
    QueryOnly = false;
    return UpdateFound;
}

void TauVevuVavividu::SignalWait()
{
    if (waitEvent_)
        *waitEvent_ = true;
}

bool TauVevuVavividu::WaitForSignal()
{
    // Each wait has an event of its own: a signal before it began does not count.
    auto event = std::make_shared<bool>(false);
    waitEvent_ = event;
    const auto result = Ui().WaitWhileProcessing([event] { return *event; }, 0);
    if (waitEvent_ == event)
        waitEvent_.reset();
    return result == UiThread::WaitResult::Done;
}

void TauVevuVavividu::ConnectTransfer()
{
    OnTransferDone = [this](TauCustomHTTP&, const std::string&, int64_t, const std::string* data) {
        if (InfoMode) {
            // What a file from the web names is fetched from the web only.
            AllowedSchemes = SchemesNamedFrom(URL);
            InfoFileRead(data ? *data : std::string());
        } else
            FileDownloaded();
    };
    OnHttpError = [this](TauCustomHTTP&, int status, const std::string*) {
        if (!InfoMode) {
            LostFile(status);
            return;
        }
        TestTrace("no information file " + std::to_string(status));
        InfoFileMissing();
    };
    OnNoResponse = [this](TauCustomHTTP&) {
        const std::string host = UrlHostName();
        TestTrace("host unreachable " + host);
        if (OnHostUnreachable)
            OnHostUnreachable(*this, URL, host);
        if (AutoCheckRunning) {
            // Tried again after the delay, silently.
            AutoChecked = false;
            UpdateCheckTimer();
        } else if (ShowMessages.Has(TauShowMessage::mHostUnreachable)) {
            ShowUpgradeMessage(FormatText(26, "http://" + host), 16);
        }
        StopEverything();
    };
    OnTransferBroken = [this](TauCustomHTTP&, const std::string&, int64_t, int64_t, const std::string*) {
        TestTrace("connection lost");
        if (OnConnLost)
            OnConnLost(*this);
        if (ShowMessages.Has(TauShowMessage::mConnLost))
            ShowTextMessage(30, 16);
        StopEverything();
    };
    // Larger than the information file may be, or than the file's entry declares.
    OnSizeExceeded = [this](TauCustomHTTP&, int64_t limit) {
        TestTrace("too large " + URL + " " + std::to_string(limit));
        if (InfoMode)
            InfoFileMissing();
        else
            LostFile(kLocalFailureCode);
    };
    // A full disk, for one: the upgrade stops, saying which file and why.
    OnOutputFailed = [this](TauCustomHTTP&, const std::string& file, int error) {
        TestTrace("cannot write " + file);
        ShowUpgradeMessage(FormatText(kTextOutputFailed, file, std::generic_category().message(error)), 16);
        StopEverything();
    };
    OnAuthorizationRequest = [this](TauCustomHTTP&, const std::string& realm, bool& tryAgain) {
        if (OnPasswordRequest)
            OnPasswordRequest(*this, realm, tryAgain);
        if (tryAgain || !ShowMessages.Has(TauShowMessage::mPasswordRequest))
            return;
        TestTrace("password " + UrlFileName());
        if (AskPassword(UrlFileName(), HTTPUsername, HTTPPassword))
            tryAgain = true;
        else
            AbortUpgrade();
    };
    OnResponseHeaders = [this](TauCustomHTTP&, int, const std::string&, const std::string&, const std::string&,
                               const std::string&, int64_t contentLength, const std::string&, HttpTime,
                               HttpTime lastModified, HttpTime, const std::string&, bool& keepGoing) {
        if (InfoMode)
            return;
        FileTime = lastModified;
        if (auto* wizard = TauVevuVavividuWizardForm::Current())
            wizard->SetSize(contentLength);
        if (MiscFilesUpgrade == TacMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent && contentLength != 0 &&
            FileList.Count() > 1) {
            const std::string local = CurrentFile.substr(0, CurrentFile.size() - 5);
            int64_t size = 0;
            // The program's own executable is always fetched.
            if (UpperAscii(LastPathComponent(local)) != UpperAscii(LastPathComponent(places_.exeName)) &&
                ExistingFileSize(local, size))
                keepGoing = contentLength != size;
        }
        if (OnFileStart)
            OnFileStart(*this, URL, contentLength, lastModified, keepGoing);
    };
    OnTransferSkipped = [this](TauCustomHTTP&) { DownloadNextFile(false); };
    OnTransferProgress = [this](TauCustomHTTP&, const std::string&, int64_t totalSize, int64_t bytesSoFar,
                                uint32_t elapsed, int64_t secondsLeft, uint8_t percentDone, float rate,
                                const std::string*) {
        if (InfoMode)
            return;
        const int count = std::max(1, FileList.Count());
        const auto total =
            uint8_t(std::lround(double(FileIndex) * 100.0 / count) + percentDone / count);
        if (OnProgress)
            OnProgress(*this, URL, totalSize, bytesSoFar, elapsed, secondsLeft, percentDone, total, rate);
        if (auto* wizard = TauVevuVavividuWizardForm::Current())
            wizard->SetProgress(percentDone, total, rate, secondsLeft);
    };
}

void TauVevuVavividu::InfoFileMissing()
{
    SignalWait();
    if (OnNoInfoFile)
        OnNoInfoFile(*this);
    if (ShowMessages.Has(TauShowMessage::mNoInfoFile))
        ShowTextMessage(25, 16);
}

void TauVevuVavividu::InfoFileRead(const std::string& text)
{
    const TauUpdateInfo info = ParseUpdateInfo(text);
    FileList = info.files;
    FileDigests = info.sha256;
    FileSizeLimits = info.sizeLimit;
    const TauVersionSettings version{VersionControl, VersionDate, VersionNumber};
    if (IsNewer(text, version) && !FileList.Empty()) {
        TestTrace("update found " + std::to_string(FileList.Count()));
        UpdateFound = true;
        UpgradeMsg = info.message;
        UpgradeMethodCode = int(info.method);
        bool canUpgrade = UpdateFound;
        if (OnBeginUpgrade)
            OnBeginUpgrade(*this, UpgradeMsg, info.method, FileList, canUpgrade);
        UpdateFound = canUpgrade;
        if (!QueryOnly) {
            if (!canUpgrade || (ShowMessages.Has(TauShowMessage::mAskUpgrade) && !AskUpgrade(UpgradeMsg))) {
                TestTrace("later");
                if (OnLaterUpgrade)
                    OnLaterUpgrade(*this);
            } else if (info.method == TacUpgradeMethod::umRedirectToURL) {
                if (SchemeAllowed(FileList[0], AllowedSchemes))
                    OpenWebAddress(FileList[0], true);
                else
                    TestTrace("refused address " + FileList[0]);
            } else {
                DownloadNextFile(true);
            }
        }
    } else {
        TestTrace("no update");
        if (OnNoUpdateAvailable)
            OnNoUpdateAvailable(*this);
        if (!AutoCheckRunning && ShowMessages.Has(TauShowMessage::mNoUpdateAvailable))
            ShowTextMessage(24, 64);
    }
    SignalWait();
}

void TauVevuVavividu::DownloadNextFile(bool first)
{
    if (first) {
        InfoMode = false;
        CacheFlags = CacheOptions;
        FileIndex = 0;
        downloads_.clear();
        if (Wizard.Enabled) {
            TauWizardOptions options;
            options.stayOnTop = Wizard.StayOnTop;
            options.hideFileLocation = Wizard.HideFileLocation;
            options.picture = Wizard.Pic118x218;
            options.onClosed = [this] { SignalWait(); };
            options.onAbort = [this] { AbortUpgrade(); };
            TauVevuVavividuWizardForm::Open(std::move(options));
        }
    } else {
        ++FileIndex;
    }

    while (FileIndex < FileList.Count()) {
        const std::string address = FileList.Name(FileIndex);
        if (auto* wizard = TauVevuVavividuWizardForm::Current())
            wizard->SetFile(address, FileIndex + 1, FileList.Count());
        URL = address;
        if (!SchemeAllowed(address, AllowedSchemes)) {
            TestTrace("refused address " + address);
            CurrentFile.clear();
            LostFile(kLocalFailureCode);
            return;
        }
        std::string target;
        if (const std::string value = FileList.Value(FileIndex); !value.empty()) {
            std::string expanded = ExpandPathVariables(value, true, places_);
            if (expanded.find('/') == std::string::npos)
                expanded = places_.appDir + expanded;
            // A target that climbs out of every allowed place is never written.
            const auto contained = ContainedTarget(expanded, places_);
            if (!contained) {
                TestTrace("refused target " + value);
                FileList.SetValue(FileIndex, "");
                CurrentFile.clear();
                LostFile(kLocalFailureCode);
                return;
            }
            target = *contained;
            FileList.SetValue(FileIndex, target);
            ForceDirectories(target);
        } else {
            target = places_.appDir + LastPathComponent(address);
        }
        CurrentFile = target + kTempSuffix;
        downloads_.push_back(CurrentFile);
        OutputFileName = CurrentFile;
        // Hashed by the transfer's worker, where a large file keeps no window waiting.
        DigestOutput = size_t(FileIndex) < FileDigests.size() && !FileDigests[size_t(FileIndex)].empty();
        MaxBodySize = size_t(FileIndex) < FileSizeLimits.size() ? FileSizeLimits[size_t(FileIndex)] : kDefaultDownloadLimit;
        FileTime = 0;
        TestTrace("download " + address);
        ReleaseTransfer();
        Download(false);
        return;
    }

    // Every entry done: the finished wizard waits for its OK.
    if (auto* wizard = TauVevuVavividuWizardForm::Current()) {
        wizard->ShowFinished();
        TestTrace("wizard finished");
        WaitForSignal();
        if (Aborted)
            return;
    }
    DownloadsComplete = true;
    bool restartImmediately = true;
    if (OnEndUpgrade)
        OnEndUpgrade(*this, restartImmediately);
    if (restartImmediately)
        RunUpgrade({});
}

void TauVevuVavividu::FileDownloaded()
{
    const size_t index = size_t(FileIndex);
    if (index < FileDigests.size() && !FileDigests[index].empty() && OutputSha256 != FileDigests[index]) {
        // Never installed: the download is not what the release names.
        TestTrace("digest mismatch " + URL);
        ::unlink(CurrentFile.c_str());
        LostFile(kLocalFailureCode);
        return;
    }
    if (FileTime != 0) {
        // The server's modification time; Linux keeps no creation time to set.
        const timeval times[2] = {{time_t(FileTime), 0}, {time_t(FileTime), 0}};
        ::utimes(CurrentFile.c_str(), times);
    }
    TestTrace("file done " + CurrentFile);
    if (OnFileDone)
        OnFileDone(*this, CurrentFile);
    DownloadNextFile(false);
}

void TauVevuVavividu::LostFile(int errorCode)
{
    TestTrace("lost file " + URL + " " + std::to_string(errorCode));
    // A lost file is left out of the upgrade: nothing of it may be installed.
    if (!CurrentFile.empty())
        ::unlink(CurrentFile.c_str());
    if (FileIndex < FileList.Count() && !FileList.Value(FileIndex).empty())
        FileList.SetValue(FileIndex, "");
    bool continueUpgrade = false;
    if (OnLostFile)
        OnLostFile(*this, URL, errorCode, continueUpgrade);
    if (ShowMessages.Has(TauShowMessage::mLostFile))
        continueUpgrade =
            ShowMessageFlags(LostFileText(UrlFileName()), LostFileCaption(errorCode), 0x1034) == kIdYes;
    if (continueUpgrade)
        DownloadNextFile(false);
    else
        AbortUpgrade();
}

void TauVevuVavividu::StopEverything()
{
    SignalWait();
    AbortTransfer(false, false);
    TauVevuVavividuWizardForm::CloseWithoutAsking();
    // A stopped upgrade installs nothing later: its downloads go.
    if (!InfoMode)
        ForgetDownloads();
}

void TauVevuVavividu::ForgetDownloads()
{
    for (const std::string& file : downloads_)
        ::unlink(file.c_str());
    downloads_.clear();
}

void TauVevuVavividu::AbortUpgrade()
{
    TestTrace("aborted");
    Aborted = true;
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
    if (!DownloadsComplete)
        DeleteTempFiles();
    LaunchUpgradeProgram(arguments.empty() ? restartParams_ + std::to_string(UpgradeMethodCode) : arguments);
}

void TauVevuVavividu::LaunchUpgradeProgram(const std::string& arguments)
{
    const bool written = WriteUpgradeProgram(places_.tempDir);
    WriteQueueFile(places_.tempDir, FileList);
    if (!written || !StartUpgradeProgram(places_, arguments)) {
        // Without the self-upgrade program nothing would install the downloads:
        // the program keeps running as it is, and nothing is left for a later
        // upgrade to pick up by mistake.
        TestTrace("upgrade program not started");
        ::unlink((places_.tempDir + kQueueFileName).c_str());
        DeleteUpgradeProgram(places_.tempDir);
        DeleteTempFiles();
        ShowUpgradeMessage("The upgrade program could not be started in " + places_.tempDir +
                               ".\nThe installed version is kept.",
                           16);
        if (OnAborted)
            OnAborted(*this);
        return;
    }
    TestTrace("upgrade program started " + places_.exeName + " +" + arguments);
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod(*this);
    else
        CloseApplication();
}

void TauVevuVavividu::CloseApplication()
{
    // The main form closes (its settings are written) and the program ends.
    if (auto* form = qobject_cast<QWidget*>(parent()))
        form->window()->close();
    QCoreApplication::exit(0);
}

void TauVevuVavividu::OpenWebAddress(const std::string& address, bool)
{
    // The desktop's own choice of browser stands in for the registered
    // ".html" program.
    const std::string full = address.find("://") == std::string::npos ? "http://" + address : address;
    TestTrace("open " + full);
    QDesktopServices::openUrl(QUrl(QString::fromStdString(full)));
}

void TauVevuVavividu::Loaded(const QStringList& arguments)
{
    if (const auto failure = TakeUpgradeFailure(places_.tempDir))
        ShowUpgradeMessage(*failure, 16);
    if (arguments.size() < 2)
        return;
    // The self-upgrade program restarts with the restart argument followed by
    // the method digit; the bare argument is accepted too.
    const std::string first = arguments[1].toStdString();
    const std::string& params = restartParams_;
    const bool restarted =
        first == params || (first.size() == params.size() + 1 && first.compare(0, params.size(), params) == 0 &&
                            first.back() >= '0' && first.back() <= '9');
    if (!restarted)
        return;
    TestTrace("after restart " + first);
    if (OnAfterRestart)
        OnAfterRestart(*this);
}

}  // namespace ql::upgrade::gui
