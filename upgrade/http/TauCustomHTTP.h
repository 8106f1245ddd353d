// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upgrade/http/HttpAddress.h"
#include "upgrade/http/HttpDate.h"
#include "upgrade/http/HttpTransfer.h"
#include "upgrade/http/TauCustomThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ql::upgrade {

// The credentials' stored form ("LInfo"): a length byte N, then N bytes XORed
// with N ^ 0xEB: the user name's length, the user name and the password.
std::string EncodeLInfo(const std::string& user, const std::string& password);
bool DecodeLInfo(const std::string& bytes, std::string& user, std::string& password);

// Fetches one address at a time over HTTP(S) with libcurl, or reads a "file"
// address itself, into memory or an output file, on its worker thread. Every
// notification except OnBeforeRequest, OnConnectionStatus and OnRedirected runs
// on the user interface thread while the worker waits. The settings are those
// of TauHTTPSettings, the state of the last transfer that of TauTransferState.
class TauCustomHTTP : public TauHTTPSettings, public TauTransferState, private TauTransferListener {
public:
    explicit TauCustomHTTP(UiThread& ui);
    ~TauCustomHTTP() override;
    TauCustomHTTP(const TauCustomHTTP&) = delete;
    TauCustomHTTP& operator=(const TauCustomHTTP&) = delete;

    uint32_t TransferBufferSize() const { return bufferSize_; }
    void SetTransferBufferSize(uint32_t n);  // kept within 255 ... 2147483647
    TThreadPriority ThreadPriority() const { return thread_.Priority(); }
    void SetThreadPriority(TThreadPriority p) { thread_.SetPriority(p); }

    // Notifications.
    std::function<void(TauCustomHTTP& Sender, int StatusCode, const std::string& RawHeaders,
                       const std::string& ContentType, const std::string& ContentLanguage,
                       const std::string& ContentEncoding, int64_t ContentLength, const std::string& Location,
                       HttpTime ServerDate, HttpTime LastModified, HttpTime Expires, const std::string& ETag,
                       bool& KeepGoing)>
        OnResponseHeaders;
    // data: the memory body so far, or null when the output is a file.
    std::function<void(TauCustomHTTP& Sender, const std::string& ContentType, int64_t TotalSize, int64_t BytesSoFar,
                       uint32_t ElapsedSeconds, int64_t SecondsLeft, uint8_t PercentDone, float TransferRate,
                       const std::string* data)>
        OnTransferProgress;
    std::function<void(TauCustomHTTP& Sender, const std::string& Realm, bool& TryAgain)> OnAuthorizationRequest;
    std::function<void(TauCustomHTTP& Sender, std::string& ProxyUsername, std::string& ProxyPassword, bool& TryAgain)>
        OnProxyAuthenticationRequest;
    std::function<void(TauCustomHTTP& Sender, const std::string& ContentType, int64_t Size, const std::string* data)>
        OnTransferDone;
    std::function<void(TauCustomHTTP& Sender)> OnTransferSkipped;
    // A status of 200 or 206, then the body did not arrive whole: cut short,
    // a failed connection, or nothing received for StallTimeout.
    std::function<void(TauCustomHTTP& Sender, const std::string& ContentType, int64_t ContentLength, int64_t BytesRead,
                       const std::string* data)>
        OnTransferBroken;
    std::function<void(TauCustomHTTP& Sender)> OnNoResponse;
    std::function<void(TauCustomHTTP& Sender, int StatusCode, const std::string* data)> OnHttpError;
    // The body would pass MaxBodySize; nothing more of it was taken.
    std::function<void(TauCustomHTTP& Sender, int64_t Limit)> OnSizeExceeded;
    // The output file could not be created or written (ErrorCode: errno).
    std::function<void(TauCustomHTTP& Sender, const std::string& FileName, int ErrorCode)> OnOutputFailed;
    // After every failure above, and after an exception in the worker.
    std::function<void(TauCustomHTTP& Sender)> OnTransferEnded;
    std::function<void(TauCustomHTTP& Sender)> OnTransferAborted;
    // Worker thread. The handle is the transfer's CURL* easy handle.
    std::function<void(TauCustomHTTP& Sender, void* RequestHandle)> OnBeforeRequest;
    std::function<void(TauCustomHTTP& Sender, uint32_t Status, const std::string& Text)> OnConnectionStatus;
    std::function<void(TauCustomHTTP& Sender, const std::string& NewURL)> OnRedirected;

    // Operations.
    bool StartDownload(uint32_t resumeStart, uint32_t resumeEnd, bool wait);
    bool Download(bool wait) { return StartDownload(0, 0, wait); }
    void AbortTransfer(bool deleteFile, bool immediately);
    // From StartDownload until its end is told (or it is aborted); the worker
    // that ran it may still be winding down, which keeps nothing waiting.
    bool IsTransferring() const { return transfer_ != nullptr; }
    void ReleaseTransfer();
    void CloseConnection();
    std::string UrlFileName() const { return AddressFileName(URL); }
    std::string UrlHostName() const { return AddressHost(URL); }

    bool Busy = false, InTransfer = false, DeleteOnAbort = false;

    // The component's worker thread.
    TauCustomThread& Thread() { return thread_; }
    UiThread& Ui() const { return thread_.Ui(); }

private:
    // What the worker reports (TauTransferListener).
    void RunOnUiThread(const std::function<void()>& fn) override { thread_.CallOnUiThread(fn); }
    void TransferStatus(uint32_t status, const char* text) override;
    void TransferRedirected(const std::string& newUrl) override;
    void TransferBeforeRequest(void* requestHandle) override;
    void TransferHeaders(TauTransfer& t) override;
    void TransferProgress(TauTransfer& t) override;
    void TransferAuthorization(TauTransfer& t, const std::string& realm, bool& tryAgain) override;
    void TransferProxyAuthentication(TauTransfer& t, bool& tryAgain) override;
    void TransferStopped() override { AbortCleanup(false); }

    void Publish(const TauTransfer& t);
    // Busy and InTransfer, set together: from a transfer's start until released.
    void SetInTransfer(bool on);
    void Completion(const std::shared_ptr<TauTransfer>& t);
    void NoticeFailure(const TauTransfer& t);
    void AbortCleanup(bool direct);

    TauCustomThread thread_;
    uint32_t bufferSize_ = 4096;
    std::shared_ptr<TauTransfer> transfer_;  // the transfer now running, if any
    bool destroying_ = false;
};

}  // namespace ql::upgrade
