// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/TauCustomHTTP.h"

#include "upgrade/http/HttpWorker.h"

#include <algorithm>
#include <unistd.h>

namespace ql::upgrade {

std::string EncodeLInfo(const std::string& user, const std::string& password)
{
    const auto n = static_cast<unsigned char>((user.size() + password.size() + 1) % 256);
    std::string plain;
    plain += static_cast<char>(user.size());
    plain += user;
    plain += password;
    plain.resize(n);
    const unsigned char key = n ^ 0xEB;
    std::string out(1, static_cast<char>(n));
    for (const unsigned char c : plain)
        out += static_cast<char>(c ^ key);
    return out;
}

bool DecodeLInfo(const std::string& bytes, std::string& user, std::string& password)
{
    if (bytes.empty())
        return false;
    const auto n = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() < 1u + n || n == 0)
        return false;
    const unsigned char key = n ^ 0xEB;
    std::string plain;
    for (size_t i = 1; i <= n; ++i)
        plain += static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ key);
    const auto userLen = static_cast<unsigned char>(plain[0]);
    if (1u + userLen > plain.size())
        return false;
    user = plain.substr(1, userLen);
    password = plain.substr(1 + userLen);
    return true;
}

TauCustomHTTP::TauCustomHTTP(UiThread& ui) : thread_(ui) { }

TauCustomHTTP::~TauCustomHTTP()
{
    destroying_ = true;
    // The worker reads only its own transfer; it is ended before the settings go.
    thread_.Shutdown();
}

void TauCustomHTTP::SetTransferBufferSize(uint32_t n) { bufferSize_ = std::clamp<uint32_t>(n, 255, 2147483647u); }

bool TauCustomHTTP::StartDownload(uint32_t resumeStart, uint32_t resumeEnd, bool wait)
{
    if (InTransfer)
        return false;
    SetInTransfer(true);
    TauTransferWants wants;
    wants.headers = static_cast<bool>(OnResponseHeaders);
    wants.progress = static_cast<bool>(OnTransferProgress);
    wants.auth = static_cast<bool>(OnAuthorizationRequest);
    wants.proxyAuth = static_cast<bool>(OnProxyAuthenticationRequest);
    wants.beforeRequest = static_cast<bool>(OnBeforeRequest);
    wants.status = static_cast<bool>(OnConnectionStatus);
    wants.redirected = static_cast<bool>(OnRedirected);
    TauTransferListener& listener = *this;
    auto t = std::make_shared<TauTransfer>(listener, *this, bufferSize_, wants);
    t->state.ResumePosition = resumeStart;
    t->state.ResumeEnd = resumeEnd;
    transfer_ = t;
    Publish(*t);

    thread_.OnRun = [t](TauCustomThread&) {
        t->Run();
        t->workerActive = false;
    };
    thread_.OnRunError = [this](TauCustomThread&) {
        if (OnTransferEnded)
            OnTransferEnded(*this);
    };
    thread_.OnRunDone = [this, t](TauCustomThread&) { Completion(t); };
    const bool saved = thread_.BlockUntilDone;
    thread_.BlockUntilDone = wait;
    // false: a wait that ran out gave the run up; it tells nothing more.
    if (!thread_.Run() && transfer_ == t)
        ReleaseTransfer();
    thread_.BlockUntilDone = saved;
    return true;
}

void TauCustomHTTP::Publish(const TauTransfer& t) { static_cast<TauTransferState&>(*this) = t.state; }

void TauCustomHTTP::TransferStatus(uint32_t status, const char* text) { OnConnectionStatus(*this, status, text); }

void TauCustomHTTP::TransferRedirected(const std::string& newUrl) { OnRedirected(*this, newUrl); }

void TauCustomHTTP::TransferBeforeRequest(void* requestHandle) { OnBeforeRequest(*this, requestHandle); }

void TauCustomHTTP::TransferHeaders(TauTransfer& t)
{
    Publish(t);
    bool keep = true;
    OnResponseHeaders(*this, StatusCode, RawHeaders, ContentType, ContentLanguage, ContentEncoding,
                      ContentLength + ResumePosition, Location, ServerDate, LastModified, Expires, ETag, keep);
    t.state.KeepGoing = keep;
}

void TauCustomHTTP::TransferProgress(TauTransfer& t)
{
    Publish(t);
    OnTransferProgress(*this, ContentType, ContentLength + ResumePosition, BytesRead + ResumePosition, ElapsedSeconds,
                       SecondsLeft, PercentDone, TransferRate, t.Memory());
}

void TauCustomHTTP::TransferAuthorization(TauTransfer& t, const std::string& realm, bool& tryAgain)
{
    Publish(t);
    OnAuthorizationRequest(*this, realm, tryAgain);
    t.settings.HTTPUsername = HTTPUsername;
    t.settings.HTTPPassword = HTTPPassword;
}

void TauCustomHTTP::TransferProxyAuthentication(TauTransfer& t, bool& tryAgain)
{
    Publish(t);
    OnProxyAuthenticationRequest(*this, Proxy.ProxyUsername, Proxy.ProxyPassword, tryAgain);
    t.settings.Proxy.ProxyUsername = Proxy.ProxyUsername;
    t.settings.Proxy.ProxyPassword = Proxy.ProxyPassword;
}

void TauCustomHTTP::Completion(const std::shared_ptr<TauTransfer>& t)
{
    // Runs on the UI thread while the worker waits, so `t` is ours to close.
    t->curl.reset();
    t->out.Reset();  // complete on disk before anyone is told
    // A stop asked for after the worker's last check point still wins over
    // whatever the transfer found.
    if (thread_.StopRequested()) {
        AbortCleanup(false);
        return;
    }
    Publish(*t);
    // The transfer is over before anyone is told: a handler may start the
    // next one, or a check, at once.
    if (transfer_ == t)
        ReleaseTransfer();
    const std::string output = t->settings.OutputFileName;
    switch (t->end) {
    case TauTransferEnd::Done:
        if (OnTransferDone)
            OnTransferDone(*this, ContentType, BytesRead + ResumePosition, t->Memory());
        break;
    case TauTransferEnd::Skipped: break;
    default:
        NoticeFailure(*t);
        if (OnTransferEnded)
            OnTransferEnded(*this);
        break;
    }
    if (t->end == TauTransferEnd::HttpError && t->state.ToFile)
        ::unlink(output.c_str());
    if (t->end == TauTransferEnd::Skipped && OnTransferSkipped)
        OnTransferSkipped(*this);
}

void TauCustomHTTP::NoticeFailure(const TauTransfer& t)
{
    switch (t.end) {
    case TauTransferEnd::Broken:
        if (OnTransferBroken)
            OnTransferBroken(*this, ContentType, ContentLength, BytesRead, t.Memory());
        break;
    case TauTransferEnd::NoResponse:
        if (OnNoResponse)
            OnNoResponse(*this);
        break;
    case TauTransferEnd::HttpError:
        if (OnHttpError)
            OnHttpError(*this, StatusCode, t.Memory());
        break;
    case TauTransferEnd::SizeExceeded:
        if (OnSizeExceeded)
            OnSizeExceeded(*this, t.settings.MaxBodySize);
        break;
    case TauTransferEnd::OutputFailed:
        if (OnOutputFailed)
            OnOutputFailed(*this, t.settings.OutputFileName, OutputError);
        break;
    case TauTransferEnd::Done:
    case TauTransferEnd::Skipped: break;
    }
}

void TauCustomHTTP::AbortCleanup(bool direct)
{
    // From a worker's stop: end the run first, so the component is idle (and
    // can start again) while OnTransferAborted runs.
    if (!direct)
        thread_.KillAndRenew();
    const bool toFile = ToFile || (transfer_ && transfer_->state.ToFile);
    const std::string output = transfer_ ? transfer_->settings.OutputFileName : OutputFileName;
    ReleaseTransfer();
    if (toFile && DeleteOnAbort)
        ::unlink(output.c_str());
    if (!destroying_ && OnTransferAborted)
        OnTransferAborted(*this);
}

void TauCustomHTTP::AbortTransfer(bool deleteFile, bool immediately)
{
    if (!IsTransferring())
        return;
    DeleteOnAbort = deleteFile;
    if (!immediately) {
        thread_.RequestStop();
        return;
    }
    // The old worker notices at its next check point and delivers nothing more.
    thread_.KillAndRenew();
    AbortCleanup(true);
}

void TauCustomHTTP::ReleaseTransfer()
{
    // The file is closed by whoever owns the transfer last: here when no
    // worker uses it any more, else by the worker as it ends.
    if (transfer_ && !transfer_->workerActive)
        transfer_->out.Reset();
    transfer_.reset();
    ToFile = false;
    SetInTransfer(false);
}

void TauCustomHTTP::SetInTransfer(bool on)
{
    InTransfer = on;
    Busy = on;
}

void TauCustomHTTP::CloseConnection()
{
    if (transfer_ && !transfer_->workerActive) {
        transfer_->out.Reset();
        transfer_->curl.reset();
    }
}

}  // namespace ql::upgrade
