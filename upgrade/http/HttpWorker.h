// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The worker of TauCustomHTTP: one transfer, run on the component's worker
// thread with libcurl, or read from a local file by our own code. It reports
// to its TauTransferListener (HttpTransfer.h), never to the component itself.

#include "platform/FileDescriptor.h"
#include "upgrade/http/CurlLibrary.h"
#include "upgrade/http/HttpTransfer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ql::upgrade {

struct CurlDeleter {
    void operator()(CURL* h) const { Curl()->easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

// Which notifications have a handler: the worker prepares only those.
struct TauTransferWants {
    bool headers = false, progress = false, auth = false, proxyAuth = false, beforeRequest = false, status = false,
         redirected = false;
};

// One transfer. While it runs only its worker changes it; the component reads
// it on the user interface thread while the worker waits there for a
// notification, or after the run.
struct TauTransfer {
    TauTransfer(TauTransferListener& owner, const TauHTTPSettings& settings, uint32_t bufferSize,
                const TauTransferWants& wants);

    TauTransferListener* owner;  // used only while the run is current
    TauHTTPSettings settings;
    uint32_t bufferSize;
    TauTransferWants wants;
    TauTransferState state;
    TauTransferEnd end = TauTransferEnd::NoResponse;
    std::atomic<bool> workerActive{true};  // until Run() has returned

    UniqueFd out;  // the output file, or:
    std::string memory;
    CurlHandle curl;

    // The body in memory; null when it went into the output file.
    const std::string* Memory() const { return state.ToFile ? nullptr : &memory; }
    // On the worker thread.
    void Run();

private:
    bool Halt();
    static bool StopSeen();
    void Status(TauConnectionStatus n) const;
    void CallUi(const std::function<void()>& fn);

    void FileRoutine(const UrlParts& parts);
    void HttpRoutine(const UrlParts& parts);
    bool NewRequest(const UrlParts& parts);
    void SetAddress(CURL* h, const UrlParts& parts);
    void SetCredentials(CURL* h, const UrlParts& parts);
    void SetProxy(CURL* h);
    void SetRedirects(CURL* h, const std::string& scheme);
    void SetConnection(CURL* h);
    void SetCallbacks(CURL* h);
    void SetHeaders(CURL* h);
    void Perform();
    bool ResponseStep();
    bool AskCredentials();
    void ReadHeaders();
    bool OpenOutput();
    bool Deliver(const char* data, size_t n);
    void Progress();
    bool Fail(TauTransferEnd why, int error = 0);
    void Finish();

    std::string Header(const char* name) const;
    bool HasHeader(const char* name) const;

    static size_t HeaderCb(char* p, size_t size, size_t n, void* ud);
    static size_t WriteCb(char* p, size_t size, size_t n, void* ud);
    static int ProgressCb(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int PrereqCb(void* ud, char*, char*, int, int);

    std::vector<std::pair<std::string, std::string>> headers_;  // of the current response
    CurlList requestHeaders_;
    bool hasMemory_ = false;
    bool lengthKnown_ = false;   // the response announced its length
    bool retry_ = false;         // the request is sent again with new credentials
    bool responseDone_ = false;  // ResponseStep ran for the current response
    bool halted_ = false;
    bool refusedByUs_ = false;               // a callback of ours ended the request
    bool transportFailed_ = false;           // the connection failed or went silent
    bool deadlinePassed_ = false;            // the transfer ran past its Deadline
    std::optional<TauTransferEnd> failure_;  // a limit or the output ended it
    uint32_t startTick_ = 0;
    uint32_t lastReceiveTick_ = 0;
    int reportedPercent_ = -1;  // of the last progress notification
    uint32_t reportedTick_ = 0;
};

}  // namespace ql::upgrade
