// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/HttpWorker.h"

#include "platform/AsciiCase.h"
#include "platform/PercentEscape.h"
#include "platform/TickCount.h"
#include "upgrade/install/FileDigest.h"
#include "upgrade/http/TauCustomThread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace ql::upgrade {

namespace {

const char* ConnectionStatusText(TauConnectionStatus status)
{
    using S = TauConnectionStatus;
    switch (status) {
    case S::Resolving: return "Resolving name";
    case S::Resolved: return "Name resolved";
    case S::Connecting: return "Connecting to server";
    case S::Connected: return "Connected";
    case S::Sending: return "Sending Request";
    case S::Sent: return "Request sent";
    case S::Receiving: return "Receiving response";
    case S::Received: return "Response received";
    case S::ControlReceived: return "CTL Response received";
    case S::Prefetch: return "Prefetch";
    case S::Closing: return "Closing connection";
    case S::Closed: return "Connection closed";
    case S::HandleCreated: return "Handle created";
    case S::HandleClosing: return "Handle closing";
    case S::RequestComplete: return "Request complete";
    case S::Redirect: return "Redirect";
    case S::IntermediateResponse: return "Intermediate response";
    case S::StateChange: return "State change";
    }
    return "Unknown status";
}

// The memory body is sized to the announced length up front, but a length
// from the server is not trusted with more than this.
constexpr int64_t kMaxReserve = 64 << 20;
// libcurl's receive buffer: the transfer buffer size, but never below this.
constexpr uint32_t kMinReceiveBuffer = 64 * 1024;
constexpr long kMaxRedirects = 10;
// Progress is told once per percent, and at least this often in between.
constexpr uint32_t kProgressIntervalMs = 100;

bool IsBodyStatus(int status) { return status == 200 || status == 206; }

// The schemes of the list that libcurl fetches: "file" is read by our own code.
std::string CurlSchemes(std::string_view schemes)
{
    std::string out;
    for (const std::string_view s : {"http", "https"})
        if (SchemeListed(s, schemes))
            out.append(out.empty() ? "" : ",").append(s);
    return out;
}

}  // namespace

TauTransfer::TauTransfer(TauTransferListener& o, const TauHTTPSettings& s, uint32_t buffer, const TauTransferWants& w)
    : owner(&o), settings(s), bufferSize(buffer), wants(w)
{ }

bool TauTransfer::StopSeen() { return TauCustomThread::WorkerStopRequested(); }

void TauTransfer::CallUi(const std::function<void()>& fn)
{
    if (TauCustomThread::WorkerReplaced())
        return;
    owner->RunOnUiThread(fn);
    // The time spent there is not the server's silence.
    lastReceiveTick_ = TickCount();
}

// The worker's check point outside libcurl's callbacks (those only look at
// StopSeen). A replaced run just returns; a stop request runs the abort
// clean-up, which leaves the component idle without a completion.
bool TauTransfer::Halt()
{
    if (halted_)
        return true;
    if (!StopSeen())
        return false;
    halted_ = true;
    if (TauCustomThread::WorkerReplaced())
        return true;
    out.Reset();
    auto* o = owner;
    o->RunOnUiThread([o] { o->TransferStopped(); });
    return true;
}

void TauTransfer::Status(TauConnectionStatus n) const
{
    if (wants.status && !TauCustomThread::WorkerReplaced())
        owner->TransferStatus(static_cast<uint32_t>(n), ConnectionStatusText(n));
}

void TauTransfer::Run()
{
    startTick_ = TickCount();
    lastReceiveTick_ = startTick_;
    state.KeepGoing = true;
    UrlParts parts = CrackUrl(settings.URL);
    if (parts.user.empty())
        parts.user = settings.HTTPUsername;
    if (parts.password.empty())
        parts.password = settings.HTTPPassword;
    if (Halt())
        return;
    // A scheme outside the list is never fetched: it ends as no response.
    if (SchemeListed(parts.scheme, settings.AllowedSchemes)) {
        if (parts.scheme == "file")
            FileRoutine(parts);
        else
            HttpRoutine(parts);
    }
    if (halted_ || Halt())
        return;
    Finish();
    // Read back from the start, so a resumed file is hashed whole, here on the
    // worker rather than by the user interface thread when it is told.
    if (end == TauTransferEnd::Done && state.ToFile && settings.DigestOutput) {
        state.OutputSha256 = FileSha256(settings.OutputFileName);
        Halt();
    }
}

bool TauTransfer::Fail(TauTransferEnd why, int error)
{
    failure_ = why;
    state.OutputError = error;
    return false;
}

void TauTransfer::Finish()
{
    const bool body = IsBodyStatus(state.StatusCode);
    // Once a status came, any failure of the connection leaves the body
    // incomplete, whether or not its length was announced.
    const bool whole =
        body && !transportFailed_ && (state.ContentLength == 0 || state.ContentLength == state.BytesRead);
    state.Succeeded = !failure_ && state.KeepGoing && whole && !deadlinePassed_;
    if (failure_)
        end = *failure_;
    else if (!state.KeepGoing)
        end = TauTransferEnd::Skipped;
    else if (deadlinePassed_)
        end = TauTransferEnd::Broken;
    else if (whole)
        end = TauTransferEnd::Done;
    else if (body)
        end = TauTransferEnd::Broken;
    else if (state.StatusCode == -1)
        end = TauTransferEnd::NoResponse;
    else
        end = TauTransferEnd::HttpError;
}

bool TauTransfer::OpenOutput()
{
    if (IsBodyStatus(state.StatusCode) && !settings.OutputFileName.empty()) {
        const uint32_t resume = state.ResumePosition;
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (resume != 0 ? 0 : O_TRUNC);
        UniqueFd fd(::open(settings.OutputFileName.c_str(), flags, 0644));
        if (!fd.Valid() || (resume != 0 && ::lseek(fd.Get(), resume, SEEK_SET) < 0))
            return Fail(TauTransferEnd::OutputFailed, errno);
        out = std::move(fd);
        state.ToFile = true;
        return true;
    }
    hasMemory_ = true;
    if (lengthKnown_ && state.ContentLength > 0)
        memory.reserve(static_cast<size_t>(std::min(state.ContentLength, kMaxReserve)));
    return true;
}

bool TauTransfer::Deliver(const char* data, size_t n)
{
    if (StopSeen())
        return false;
    if (settings.MaxBodySize != kNoBodyLimit && state.BytesRead + static_cast<int64_t>(n) > settings.MaxBodySize)
        return Fail(TauTransferEnd::SizeExceeded);
    if (state.ToFile) {
        errno = 0;
        if (!WriteAll(out.Get(), std::string_view(data, n)))
            return Fail(TauTransferEnd::OutputFailed, errno != 0 ? errno : EIO);
    } else if (hasMemory_) {
        memory.append(data, n);
    } else {
        return false;
    }
    state.BytesRead += static_cast<int64_t>(n);
    if (wants.progress)
        Progress();
    return !StopSeen();
}

void TauTransfer::Progress()
{
    TauTransferState& s = state;
    s.ElapsedSeconds = (TickCount() - startTick_) / 1000;
    const double divisor = static_cast<double>(s.ContentLength) + s.ResumePosition;
    const double pct =
        divisor > 0 ? std::round(100.0 * static_cast<double>(s.BytesRead + s.ResumePosition) / divisor) : 0;
    s.PercentDone = static_cast<uint8_t>(std::clamp(pct, 0.0, 100.0));
    s.SecondsLeft =
        s.BytesRead > 0
            ? std::llround(static_cast<double>(s.ContentLength) / static_cast<double>(s.BytesRead) * s.ElapsedSeconds) -
                  s.ElapsedSeconds
            : 0;
    s.TransferRate = static_cast<float>(s.BytesRead) / 1024.0f;
    if (s.ElapsedSeconds != 0)
        s.TransferRate /= static_cast<float>(s.ElapsedSeconds);
    // Each notification waits for the user interface thread: one per percent,
    // and a few a second, keep a fast transfer from waiting for every buffer.
    const uint32_t now = TickCount();
    if (s.PercentDone == reportedPercent_ && now - reportedTick_ < kProgressIntervalMs)
        return;
    reportedPercent_ = s.PercentDone;
    reportedTick_ = now;
    CallUi([this] { owner->TransferProgress(*this); });
}

void TauTransfer::FileRoutine(const UrlParts& parts)
{
    UniqueFd in(::open(PercentDecode(parts.path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st { };
    if (!in.Valid() || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        state.StatusCode = 404;
        state.ContentLength = 0;
        in.Reset();
    } else {
        state.StatusCode = 200;
        state.ContentLength = st.st_size;
        lengthKnown_ = true;
        const off_t start = state.ResumePosition != 0 ? state.ResumePosition : settings.Range.StartRange;
        if (start != 0)
            ::lseek(in.Get(), start, SEEK_SET);
    }
    state.Succeeded = state.StatusCode == 200;
    if (Halt())
        return;
    if (settings.MaxBodySize != kNoBodyLimit && state.ContentLength > settings.MaxBodySize) {
        Fail(TauTransferEnd::SizeExceeded);
        return;
    }
    if (!OpenOutput() || !in.Valid())
        return;
    std::string buffer(bufferSize, '\0');
    for (;;) {
        if (Halt())
            return;
        const ssize_t r = ::read(in.Get(), buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            transportFailed_ = true;
        if (r <= 0 || !Deliver(buffer.data(), static_cast<size_t>(r)))
            break;
    }
}

std::string TauTransfer::Header(const char* name) const
{
    for (const auto& [k, v] : headers_)
        if (EqualNoCaseAscii(k, name))
            return v;
    return {};
}

bool TauTransfer::HasHeader(const char* name) const
{
    return std::any_of(headers_.begin(), headers_.end(),
                       [name](const auto& h) { return EqualNoCaseAscii(h.first, name); });
}

size_t TauTransfer::HeaderCb(char* p, size_t size, size_t n, void* ud)
{
    auto* t = static_cast<TauTransfer*>(ud);
    const size_t len = size * n;
    t->lastReceiveTick_ = TickCount();
    std::string line(p, len);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after an interim one, a redirect or an authentication round).
        t->headers_.clear();
        t->state.RawHeaders.clear();
        const auto sp = line.find(' ');
        t->state.StatusCode = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
        t->Status(TauConnectionStatus::Receiving);
    } else if (line == "\r\n" || line == "\n") {
        t->Status(TauConnectionStatus::Received);
        const int status = t->state.StatusCode;
        const bool redirect = status >= 300 && status < 400 && t->HasHeader("Location");
        if (redirect && !(t->settings.InternetOptions & ioNoAutoRedirect)) {
            t->Status(TauConnectionStatus::Redirect);
            if (t->wants.redirected && !TauCustomThread::WorkerReplaced()) {
                char* next = nullptr;
                Curl()->easy_getinfo(t->curl.get(), CURLINFO_REDIRECT_URL, &next);
                t->owner->TransferRedirected(next ? next : t->Header("Location"));
            }
        }
    } else {
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            t->headers_.emplace_back(line.substr(0, colon), TrimHeaderValue(line.substr(colon + 1)));
    }
    t->state.RawHeaders += line;
    if (StopSeen()) {
        t->refusedByUs_ = true;
        return 0;
    }
    return len;
}

size_t TauTransfer::WriteCb(char* p, size_t size, size_t n, void* ud)
{
    auto* t = static_cast<TauTransfer*>(ud);
    t->lastReceiveTick_ = TickCount();
    bool ok = true;
    if (!t->responseDone_) {
        t->responseDone_ = true;
        ok = t->ResponseStep();
    }
    ok = ok && t->Deliver(p, size * n);
    if (!ok)
        t->refusedByUs_ = true;
    return ok ? size * n : 0;
}

int TauTransfer::ProgressCb(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<TauTransfer*>(ud);
    if (StopSeen())
        return 1;
    const uint32_t deadline = t->settings.Deadline;
    if (deadline != 0 && TickCount() - t->startTick_ > deadline) {
        // Ends like a connection lost, whatever still arrives.
        t->deadlinePassed_ = true;
        return 1;
    }
    const uint32_t stall = t->settings.StallTimeout;
    // Silence ends the transfer like a failed connection (no refusedByUs_).
    return stall != 0 && TickCount() - t->lastReceiveTick_ > stall ? 1 : 0;
}

int TauTransfer::PrereqCb(void* ud, char*, char*, int, int)
{
    auto* t = static_cast<TauTransfer*>(ud);
    t->Status(TauConnectionStatus::Resolved);
    t->Status(TauConnectionStatus::Connected);
    t->Status(TauConnectionStatus::Sending);
    return CURL_PREREQFUNC_OK;
}

// Asks for credentials on 401 or 407 when a handler is set; true: the request
// is to be sent again with them.
bool TauTransfer::AskCredentials()
{
    bool tryAgain = false;
    if (state.StatusCode == 401 && wants.auth) {
        const std::string realm = RealmOf(Header("WWW-Authenticate"));
        CallUi([this, &realm, &tryAgain] { owner->TransferAuthorization(*this, realm, tryAgain); });
    } else if (state.StatusCode == 407 && wants.proxyAuth) {
        CallUi([this, &tryAgain] { owner->TransferProxyAuthentication(*this, tryAgain); });
    }
    return tryAgain;
}

void TauTransfer::ReadHeaders()
{
    state.ContentType = Header("Content-Type");
    const std::string length = Header("Content-Length");
    lengthKnown_ = !length.empty();
    state.Succeeded = lengthKnown_;
    state.ContentLength = lengthKnown_ ? std::max<int64_t>(0, std::strtoll(length.c_str(), nullptr, 10)) : 0;
    if (!HasHeader("Content-Range"))
        state.ResumePosition = 0;
    if (!wants.headers)
        return;
    state.ContentLanguage = Header("Content-Language");
    state.ContentEncoding = Header("Content-Encoding");
    state.Location = Header("Location");
    state.ETag = Header("ETag");
    state.ServerDate = ParseHttpDate(Header("Date"));
    state.LastModified = ParseHttpDate(Header("Last-Modified"));
    state.Expires = ParseHttpDate(Header("Expires"));
}

// The response has arrived (headers complete). False ends the request here.
bool TauTransfer::ResponseStep()
{
    if (StopSeen())
        return false;
    retry_ = AskCredentials();
    if (StopSeen() || retry_)
        return false;
    ReadHeaders();
    // An announced length over the limit is refused before any byte is taken.
    if (settings.MaxBodySize != kNoBodyLimit && state.ContentLength > settings.MaxBodySize)
        return Fail(TauTransferEnd::SizeExceeded);
    if (wants.headers) {
        CallUi([this] { owner->TransferHeaders(*this); });
        if (StopSeen() || !state.KeepGoing)
            return false;
    }
    return OpenOutput();
}

void TauTransfer::HttpRoutine(const UrlParts& parts)
{
    // No local cache stands behind these transfers: offline, nothing can be served.
    if (settings.WorkOffline)
        return;
    do {
        if (Halt() || !NewRequest(parts))
            return;
        Perform();
        if (Halt())
            return;
    } while (retry_);
}

// A fresh handle set up for the request; false when libcurl has none to give.
bool TauTransfer::NewRequest(const UrlParts& parts)
{
    const CurlApi* api = Curl();
    if (!api)
        return false;
    curl.reset(api->easy_init());
    if (!curl)
        return false;
    state.StatusCode = -1;
    state.RawHeaders.clear();
    headers_.clear();
    retry_ = responseDone_ = refusedByUs_ = transportFailed_ = false;
    lastReceiveTick_ = TickCount();
    CURL* h = curl.get();
    SetAddress(h, parts);
    SetCredentials(h, parts);
    SetProxy(h);
    SetRedirects(h, parts.scheme);
    SetConnection(h);
    SetCallbacks(h);
    if (wants.beforeRequest && !TauCustomThread::WorkerReplaced())
        owner->TransferBeforeRequest(h);
    SetHeaders(h);
    return true;
}

void TauTransfer::SetAddress(CURL* h, const UrlParts& parts)
{
    std::string authority = parts.host;
    if (parts.port != 0)
        authority.append(":").append(std::to_string(parts.port));
    const std::string target =
        parts.scheme + "://" + authority + (parts.path.empty() ? "/" : parts.path) + EncodeExtra(parts.extra);
    Curl()->easy_setopt(h, CURLOPT_URL, target.c_str());
    // libcurl itself refuses any other scheme, whatever reaches it.
    Curl()->easy_setopt(h, CURLOPT_PROTOCOLS_STR, CurlSchemes(settings.AllowedSchemes).c_str());
    Curl()->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Curl()->easy_setopt(h, CURLOPT_USERAGENT, settings.UserAgent.c_str());
    if (!settings.Referrer.empty())
        Curl()->easy_setopt(h, CURLOPT_REFERER, settings.Referrer.c_str());
}

void TauTransfer::SetCredentials(CURL* h, const UrlParts& parts)
{
    // Credentials given after a 401 come before those of the address.
    const std::string& user = settings.HTTPUsername.empty() ? parts.user : settings.HTTPUsername;
    const std::string& password = settings.HTTPPassword.empty() ? parts.password : settings.HTTPPassword;
    if (user.empty() || (settings.InternetOptions & ioNoAuthentication))
        return;
    Curl()->easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    Curl()->easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    Curl()->easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
}

void TauTransfer::SetProxy(CURL* h)
{
    // The preconfigured choice leaves libcurl to the usual environment
    // (http_proxy, https_proxy, all_proxy, no_proxy).
    const TauHTTPProxy& proxy = settings.Proxy;
    if (proxy.AccessType == TauHTTPAccessType::atDirect) {
        Curl()->easy_setopt(h, CURLOPT_PROXY, "");
        return;
    }
    if (proxy.AccessType == TauHTTPAccessType::atUseProxy) {
        const std::string server = proxy.ProxyServer + ":" + std::to_string(proxy.ProxyPort);
        Curl()->easy_setopt(h, CURLOPT_PROXY, server.c_str());
        std::string bypass = proxy.ProxyBypass;
        std::replace(bypass.begin(), bypass.end(), ';', ',');
        if (!bypass.empty())
            Curl()->easy_setopt(h, CURLOPT_NOPROXY, bypass.c_str());
    }
    if (!proxy.ProxyUsername.empty() && !proxy.ProxyPassword.empty()) {
        Curl()->easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.ProxyUsername.c_str());
        Curl()->easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.ProxyPassword.c_str());
    }
}

void TauTransfer::SetRedirects(CURL* h, const std::string& scheme)
{
    // Redirects are followed unless switched off; a change of scheme is
    // allowed only when the matching "ignore redirect" option is set.
    const TauInternetOptions options = settings.InternetOptions;
    const bool secure = scheme == "https";
    Curl()->easy_setopt(h, CURLOPT_FOLLOWLOCATION, (options & ioNoAutoRedirect) ? 0L : 1L);
    Curl()->easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    std::string allowed = secure ? "https" : "http";
    if (secure && (options & ioIgnoreRedirectToHTTP))
        allowed += ",http";
    if (!secure && (options & ioIgnoreRedirectToHTTPS))
        allowed += ",https";
    Curl()->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, allowed.c_str());
}

void TauTransfer::SetConnection(CURL* h)
{
    const TauInternetOptions options = settings.InternetOptions;
    // Cookies live for the redirects of this one transfer.
    if (!(options & ioNoCookies))
        Curl()->easy_setopt(h, CURLOPT_COOKIEFILE, "");
    // Each transfer has a handle of its own, so a kept connection would end
    // with it anyway; without ioKeepConnection the server is told to close.
    if (!(options & ioKeepConnection))
        Curl()->easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    if (options & ioIgnoreCertificateInvalid)
        Curl()->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    if (options & ioIgnoreUnknownCertificateAuthority)
        Curl()->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    // ioIgnoreCertificateDateInvalid has no libcurl counterpart: an expired
    // certificate stays refused unless the authority check is off too.

    // Timeouts: the receive limit is "no byte for that long"; a GET sends
    // only its request line and headers, so the send limit needs no
    // counterpart beyond the connect and receive limits.
    const TauHTTPTimeouts& timeouts = settings.Timeouts;
    if (timeouts.ConnectTimeout != 0)
        Curl()->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.ConnectTimeout));
    if (timeouts.ReceiveTimeout != 0) {
        Curl()->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl()->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((timeouts.ReceiveTimeout + 999) / 1000));
    }
    // WinINet read the socket through buffers of its own, whatever the
    // caller's read size; so does libcurl here, so a small setting does not
    // cost a system call per few kilobytes.
    const long buffer = static_cast<long>(std::clamp<uint32_t>(bufferSize, kMinReceiveBuffer, CURL_MAX_READ_SIZE));
    Curl()->easy_setopt(h, CURLOPT_BUFFERSIZE, buffer);
}

void TauTransfer::SetCallbacks(CURL* h)
{
    Curl()->easy_setopt(h, CURLOPT_HEADERFUNCTION, &TauTransfer::HeaderCb);
    Curl()->easy_setopt(h, CURLOPT_HEADERDATA, this);
    Curl()->easy_setopt(h, CURLOPT_WRITEFUNCTION, &TauTransfer::WriteCb);
    Curl()->easy_setopt(h, CURLOPT_WRITEDATA, this);
    // Also the stop and stall check: libcurl calls it at least once a second.
    Curl()->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Curl()->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TauTransfer::ProgressCb);
    Curl()->easy_setopt(h, CURLOPT_XFERINFODATA, this);
    if (wants.status) {
        Curl()->easy_setopt(h, CURLOPT_PREREQFUNCTION, &TauTransfer::PrereqCb);
        Curl()->easy_setopt(h, CURLOPT_PREREQDATA, this);
    }
}

void TauTransfer::SetHeaders(CURL* h)
{
    // The cache options have no counterpart: there is no local cache. Of them
    // only a forced reload means something on the wire.
    requestHeaders_.reset();
    const auto add = [this](const std::string& line) {
        if (curl_slist* l = Curl()->slist_append(requestHeaders_.get(), line.c_str())) {
            (void)requestHeaders_.release();
            requestHeaders_.reset(l);
        }
    };
    add("Accept: " + settings.AcceptTypes);
    for (const auto& line : settings.ExtraHeaders)
        if (!line.empty())
            add(line);
    if (settings.CacheFlags & (coAlwaysReload | coPragmaNoCache)) {
        add("Pragma: no-cache");
        add("Cache-Control: no-cache");
    }
    const uint32_t resumePos = state.ResumePosition, resumeEnd = state.ResumeEnd;
    const bool resuming = resumePos != 0 || resumeEnd != 0;
    const uint32_t from = resuming ? resumePos : settings.Range.StartRange;
    const uint32_t to = resuming ? resumeEnd : settings.Range.EndRange;
    if (resuming || settings.Range.StartRange != 0 || settings.Range.EndRange != 0)
        add("Range: bytes=" + std::to_string(from) + "-" + (to != 0 ? std::to_string(to) : std::string()));
    Curl()->easy_setopt(h, CURLOPT_HTTPHEADER, requestHeaders_.get());
}

void TauTransfer::Perform()
{
    Status(TauConnectionStatus::Resolving);
    Status(TauConnectionStatus::Connecting);
    const CURLcode result = Curl()->easy_perform(curl.get());
    if (StopSeen())
        return;
    Status(TauConnectionStatus::RequestComplete);
    if (result != CURLE_OK && !refusedByUs_)
        transportFailed_ = true;
    if (retry_ || responseDone_ || state.StatusCode <= 0)
        return;
    // No body at all: the response is handled here instead.
    responseDone_ = true;
    ResponseStep();
}

}  // namespace ql::upgrade
