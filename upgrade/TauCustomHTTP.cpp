#include "upgrade/TauCustomHTTP.h"

#include "platform/PercentEscape.h"
#include "platform/TickCount.h"
#include "upgrade/FileDigest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ql::upgrade {

const char* const TauCustomHTTP::kDefaultUserAgent = "qlQuery upgrade component (TauCustomHTTP)";

namespace {

// libcurl's global set-up, once per process, before any thread uses it.
void CurlGlobalInit()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

const char* ConnectionStatusText(uint32_t status)
{
    switch (status) {
    case 10: return "Resolving name";
    case 11: return "Name resolved";
    case 20: return "Connecting to server";
    case 21: return "Connected";
    case 30: return "Sending Request";
    case 31: return "Request sent";
    case 40: return "Receiving response";
    case 41: return "Response received";
    case 42: return "CTL Response received";
    case 43: return "Prefetch";
    case 50: return "Closing connection";
    case 51: return "Connection closed";
    case 60: return "Handle created";
    case 70: return "Handle closing";
    case 100: return "Request complete";
    case 110: return "Redirect";
    case 120: return "Intermediate response";
    case 200: return "State change";
    default: return "Unknown status";
    }
}

// The memory body is sized to the announced length up front, but a length
// from the server is not trusted with more than this.
constexpr int64_t kMaxReserve = 64 << 20;

}  // namespace

UrlParts CrackUrl(const std::string& input)
{
    UrlParts p;
    std::string url = input.find("://") == std::string::npos ? "http://" + input : input;
    const auto schemeEnd = url.find("://");
    p.scheme = url.substr(0, schemeEnd);
    std::transform(p.scheme.begin(), p.scheme.end(), p.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userinfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const auto colon = userinfo.find(':');
        p.user = PercentDecode(userinfo.substr(0, colon));
        if (colon != std::string::npos)
            p.password = PercentDecode(userinfo.substr(colon + 1));
    }
    // host, [v6 host], host:port
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        p.host = authority.substr(0, close == std::string::npos ? authority.size() : close + 1);
        if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            portText = authority.substr(close + 2);
    } else {
        const auto colon = authority.find(':');
        p.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    if (!portText.empty() && std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        portText.size() < 6)
        p.port = std::stoi(portText);
    const auto q = rest.find('?');
    p.path = rest.substr(0, q);
    const auto hash = p.path.find('#');
    if (hash != std::string::npos)
        p.path.resize(hash);  // a fragment is never sent
    if (q != std::string::npos)
        p.extra = rest.substr(q);
    return p;
}

std::string EncodeExtra(const std::string& extra)
{
    // Escapes are decoded first, so an address already escaped comes out the same.
    return PercentEscape(PercentDecode(extra), [](unsigned char c) {
        return c >= 32 && c < 128 && std::strchr(" #%*+<>", c) == nullptr;
    });
}

std::string RealmOf(const std::string& value)
{
    const auto eq = value.find("=\"");
    if (eq == std::string::npos)
        return value;
    std::string realm = value.substr(eq + 2);
    if (!realm.empty())
        realm.pop_back();
    return realm;
}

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

// One transfer: the settings it started with and everything the worker
// changes. The component copies the state in (Publish) on the UI thread, while
// the worker waits, so the two threads never share a field unguarded.
struct TauTransfer {
    TauCustomHTTP* owner = nullptr;  // used only while the run is current

    // Settings as they were at the start.
    std::string url, outputFileName, acceptTypes, userAgent, referrer;
    std::vector<std::string> extraHeaders;
    TauCacheOptions cacheFlags = 0;
    TauInternetOptions inetOptions = 0;
    TauHTTPRange range;
    TauHTTPTimeouts timeouts;
    TauHTTPProxy proxy;
    std::string user, password;
    uint32_t bufferSize = 4096;
    bool workOffline = false, digestOutput = false;
    uint32_t resumePos = 0, resumeEnd = 0;
    bool wantHeaders = false, wantProgress = false, wantAuth = false, wantProxyAuth = false,
         wantBeforeRequest = false, wantStatus = false, wantRedirected = false;

    // State.
    int statusCode = -1;
    int64_t contentLength = 0;
    int64_t bytesRead = 0;
    std::string contentType, rawHeaders, contentLanguage, contentEncoding, location, etag;
    std::string outputSha256;
    HttpTime serverDate = 0, lastModified = 0, expires = 0;
    uint8_t percentDone = 0;
    uint32_t elapsedSeconds = 0;
    int64_t secondsLeft = 0;
    float transferRate = 0;
    bool succeeded = false, toFile = false, keepGoing = true, retry = false, responseDone = false,
         writeFailed = false, halted = false;
    std::atomic<bool> workerActive{true};  // until Run() has returned
    uint32_t startTick = 0;
    int reportedPercent = -1;     // of the last progress notification
    uint32_t reportedTick = 0;

    std::vector<std::pair<std::string, std::string>> headers;  // of the current response
    UniqueFd out;
    std::string memory;
    bool hasMemory = false;
    CurlHandle curl;

    bool HasStream() const { return toFile ? out.Valid() : hasMemory; }
    std::string Header(const char* name) const
    {
        for (const auto& [k, v] : headers)
            if (strcasecmp(k.c_str(), name) == 0)
                return v;
        return {};
    }
    bool HasHeader(const char* name) const
    {
        return std::any_of(headers.begin(), headers.end(),
                           [name](const auto& h) { return strcasecmp(h.first.c_str(), name) == 0; });
    }

    void Run();
    bool Halt();
    static bool StopSeen() { return TauCustomThread::WorkerStopRequested(); }
    void Status(uint32_t n);
    void CallUi(const std::function<void()>& fn) const;
    void FileRoutine(const UrlParts& parts);
    void HttpRoutine(const UrlParts& parts);
    bool ResponseStep();
    bool OpenOutput();
    bool Deliver(const char* data, size_t n);
    void Finish();

    static size_t HeaderCb(char* p, size_t size, size_t n, void* ud);
    static size_t WriteCb(char* p, size_t size, size_t n, void* ud);
    static int ProgressCb(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int PrereqCb(void* ud, char*, char*, int, int);
};

constexpr uint32_t kMinReceiveBuffer = 64 * 1024;

void TauTransfer::CallUi(const std::function<void()>& fn) const
{
    if (TauCustomThread::WorkerReplaced())
        return;
    owner->Thread().CallOnUiThread(fn);
}

// The worker's check point outside libcurl's callbacks (those only look at
// StopSeen). A replaced run just returns; a stop request runs the abort
// clean-up, which leaves the component idle without a completion.
bool TauTransfer::Halt()
{
    if (halted)
        return true;
    if (!TauCustomThread::WorkerStopRequested())
        return false;
    halted = true;
    if (TauCustomThread::WorkerReplaced())
        return true;
    out.Reset();
    auto* self = this;
    owner->Thread().CallOnUiThread([self] { self->owner->AbortCleanup(nullptr, false); });
    return true;
}

void TauTransfer::Status(uint32_t n)
{
    if (wantStatus && !TauCustomThread::WorkerReplaced())
        owner->OnConnectionStatus(*owner, n, ConnectionStatusText(n));
}

void TauTransfer::Run()
{
    startTick = TickCount();
    keepGoing = true;
    UrlParts parts = CrackUrl(url);
    if (parts.user.empty())
        parts.user = user;
    if (parts.password.empty())
        parts.password = password;
    if (Halt())
        return;
    if (parts.scheme == "file")
        FileRoutine(parts);
    else
        HttpRoutine(parts);
    if (halted || Halt())
        return;
    Finish();
    // Read back from the start, so a resumed file is hashed whole, here on the
    // worker rather than by the user interface thread when it is told.
    if (succeeded && toFile && digestOutput) {
        outputSha256 = FileSha256(outputFileName);
        Halt();
    }
}

void TauTransfer::Finish()
{
    succeeded = statusCode == 200 || statusCode == 206;
    if (succeeded && contentLength != 0 && HasStream())
        succeeded = contentLength == bytesRead;
    // A body that could not be written is never reported as complete.
    if (writeFailed)
        succeeded = false;
}

bool TauTransfer::OpenOutput()
{
    if ((statusCode == 200 || statusCode == 206) && !outputFileName.empty()) {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (resumePos != 0 ? 0 : O_TRUNC);
        UniqueFd fd(open(outputFileName.c_str(), flags, 0644));
        if (fd.Valid() && (resumePos == 0 || lseek(fd.Get(), resumePos, SEEK_SET) >= 0)) {
            out = std::move(fd);
            toFile = true;
            return true;
        }
        // Cannot create the file: with an announced length the transfer ends
        // here without a body; without one the body goes into memory.
        if (succeeded)
            return false;
    }
    hasMemory = true;
    if (succeeded && contentLength > 0)
        memory.reserve(static_cast<size_t>(std::min(contentLength, kMaxReserve)));
    return true;
}

bool TauTransfer::Deliver(const char* data, size_t n)
{
    if (StopSeen())
        return false;
    if (toFile) {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = write(out.Get(), data + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                writeFailed = true;
                return false;
            }
            done += static_cast<size_t>(w);
        }
    } else if (hasMemory) {
        memory.append(data, n);
    } else {
        return false;
    }
    bytesRead += static_cast<int64_t>(n);
    if (wantProgress) {
        elapsedSeconds = (TickCount() - startTick) / 1000;
        const double divisor = static_cast<double>(contentLength) + resumePos;
        const double pct = divisor > 0 ? std::round(100.0 * static_cast<double>(bytesRead + resumePos) / divisor) : 0;
        percentDone = static_cast<uint8_t>(std::clamp(pct, 0.0, 100.0));
        secondsLeft = bytesRead > 0 ? std::llround(static_cast<double>(contentLength) / static_cast<double>(bytesRead) *
                                                   elapsedSeconds) - elapsedSeconds
                                    : 0;
        transferRate = static_cast<float>(bytesRead) / 1024.0f;
        if (elapsedSeconds != 0)
            transferRate /= static_cast<float>(elapsedSeconds);
        // Each notification waits for the user interface thread: one per
        // percent, and at least every tenth of a second, keeps a fast
        // transfer from waiting on it for every buffer.
        const uint32_t now = TickCount();
        if (percentDone == reportedPercent && now - reportedTick < 100)
            return true;
        reportedPercent = percentDone;
        reportedTick = now;
        auto* self = this;
        CallUi([self] {
            auto& o = *self->owner;
            o.Publish(*self);
            o.OnTransferProgress(o, self->contentType, self->contentLength + self->resumePos,
                                 self->bytesRead + self->resumePos, self->elapsedSeconds, self->secondsLeft,
                                 self->percentDone, self->transferRate, self->toFile ? nullptr : &self->memory);
        });
        if (StopSeen())
            return false;
    }
    return true;
}

void TauTransfer::FileRoutine(const UrlParts& parts)
{
    UniqueFd in(open(PercentDecode(parts.path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.Valid() || fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        statusCode = 404;
        contentLength = 0;
        in.Reset();
    } else {
        statusCode = 200;
        contentLength = st.st_size;
        const off_t start = resumePos != 0 ? resumePos : range.StartRange;
        if (start != 0)
            lseek(in.Get(), start, SEEK_SET);
    }
    succeeded = statusCode == 200;
    if (Halt())
        return;
    if (!OpenOutput())
        return;
    if (!in.Valid())
        return;
    std::string buffer(bufferSize, '\0');
    for (;;) {
        if (Halt())
            return;
        const ssize_t r = read(in.Get(), buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        if (!Deliver(buffer.data(), static_cast<size_t>(r)))
            break;
    }
}

size_t TauTransfer::HeaderCb(char* p, size_t size, size_t n, void* ud)
{
    auto* t = static_cast<TauTransfer*>(ud);
    const size_t len = size * n;
    std::string line(p, len);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after an interim one, a redirect or an authentication round).
        t->headers.clear();
        t->rawHeaders.clear();
        const auto sp = line.find(' ');
        t->statusCode = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
        t->Status(40);
    } else if (line == "\r\n" || line == "\n") {
        t->Status(41);
        const bool redirect = t->statusCode >= 300 && t->statusCode < 400 && t->HasHeader("Location");
        if (redirect && !(t->inetOptions & ioNoAutoRedirect)) {
            t->Status(110);
            if (t->wantRedirected && !TauCustomThread::WorkerReplaced()) {
                char* next = nullptr;
                curl_easy_getinfo(t->curl.get(), CURLINFO_REDIRECT_URL, &next);
                t->owner->OnRedirected(*t->owner, next ? next : t->Header("Location"));
            }
        }
    } else {
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            t->headers.emplace_back(line.substr(0, colon), TrimHeaderValue(line.substr(colon + 1)));
    }
    t->rawHeaders += line;
    return TauCustomThread::WorkerStopRequested() ? 0 : len;
}

size_t TauTransfer::WriteCb(char* p, size_t size, size_t n, void* ud)
{
    auto* t = static_cast<TauTransfer*>(ud);
    if (!t->responseDone) {
        t->responseDone = true;
        if (!t->ResponseStep())
            return 0;
    }
    return t->Deliver(p, size * n) ? size * n : 0;
}

int TauTransfer::ProgressCb(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return TauCustomThread::WorkerStopRequested() ? 1 : 0;
}

int TauTransfer::PrereqCb(void* ud, char*, char*, int, int)
{
    auto* t = static_cast<TauTransfer*>(ud);
    t->Status(11);
    t->Status(21);
    t->Status(30);
    return CURL_PREREQFUNC_OK;
}

// The response has arrived (headers complete). False ends the request here.
bool TauTransfer::ResponseStep()
{
    if (StopSeen())
        return false;
    if (statusCode == 401 && wantAuth) {
        const std::string realm = RealmOf(Header("WWW-Authenticate"));
        bool tryAgain = false;
        auto* self = this;
        CallUi([self, &realm, &tryAgain] {
            auto& o = *self->owner;
            o.Publish(*self);
            o.OnAuthorizationRequest(o, realm, tryAgain);
            self->user = o.HTTPUsername;
            self->password = o.HTTPPassword;
        });
        if (StopSeen())
            return false;
        retry = tryAgain;
        if (retry)
            return false;
    } else if (statusCode == 407 && wantProxyAuth) {
        bool tryAgain = false;
        auto* self = this;
        CallUi([self, &tryAgain] {
            auto& o = *self->owner;
            o.Publish(*self);
            o.OnProxyAuthenticationRequest(o, o.Proxy.ProxyUsername, o.Proxy.ProxyPassword, tryAgain);
            self->proxy.ProxyUsername = o.Proxy.ProxyUsername;
            self->proxy.ProxyPassword = o.Proxy.ProxyPassword;
        });
        if (StopSeen())
            return false;
        retry = tryAgain;
        if (retry)
            return false;
    }
    contentType = Header("Content-Type");
    const std::string length = Header("Content-Length");
    succeeded = !length.empty();
    contentLength = succeeded ? std::strtoll(length.c_str(), nullptr, 10) : 0;
    if (contentLength < 0)
        contentLength = 0;
    if (!HasHeader("Content-Range"))
        resumePos = 0;
    if (wantHeaders) {
        contentLanguage = Header("Content-Language");
        contentEncoding = Header("Content-Encoding");
        location = Header("Location");
        etag = Header("ETag");
        serverDate = ParseHttpDate(Header("Date"));
        lastModified = ParseHttpDate(Header("Last-Modified"));
        expires = ParseHttpDate(Header("Expires"));
        auto* self = this;
        CallUi([self] {
            auto& o = *self->owner;
            o.Publish(*self);
            bool keep = true;
            o.OnResponseHeaders(o, self->statusCode, self->rawHeaders, self->contentType, self->contentLanguage,
                                self->contentEncoding, self->contentLength + self->resumePos, self->location,
                                self->serverDate, self->lastModified, self->expires, self->etag, keep);
            self->keepGoing = keep;
        });
        if (StopSeen() || !keepGoing)
            return false;
    }
    return OpenOutput();
}

void TauTransfer::HttpRoutine(const UrlParts& parts)
{
    // No local cache stands behind these transfers: offline, nothing can be served.
    if (workOffline)
        return;
    CurlGlobalInit();
    for (;;) {
        if (Halt())
            return;
        curl.reset(curl_easy_init());
        if (!curl)
            return;
        CURL* h = curl.get();
        statusCode = -1;
        headers.clear();
        rawHeaders.clear();
        retry = false;
        responseDone = false;

        std::string authority = parts.host;
        if (parts.port != 0)
            authority.append(":").append(std::to_string(parts.port));
        const std::string target = parts.scheme + "://" + authority + (parts.path.empty() ? "/" : parts.path) +
                                   EncodeExtra(parts.extra);
        curl_easy_setopt(h, CURLOPT_URL, target.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
        if (!referrer.empty())
            curl_easy_setopt(h, CURLOPT_REFERER, referrer.c_str());
        const std::string u = user.empty() ? parts.user : user;
        const std::string pw = password.empty() ? parts.password : password;
        if (!u.empty() && !(inetOptions & ioNoAuthentication)) {
            curl_easy_setopt(h, CURLOPT_USERNAME, u.c_str());
            curl_easy_setopt(h, CURLOPT_PASSWORD, pw.c_str());
            curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }

        // Proxy: the preconfigured choice leaves libcurl to the usual
        // environment (http_proxy, https_proxy, all_proxy, no_proxy).
        std::string proxyText, bypass;
        if (proxy.AccessType == TauHTTPAccessType::atDirect) {
            curl_easy_setopt(h, CURLOPT_PROXY, "");
        } else if (proxy.AccessType == TauHTTPAccessType::atUseProxy) {
            proxyText = proxy.ProxyServer + ":" + std::to_string(proxy.ProxyPort);
            curl_easy_setopt(h, CURLOPT_PROXY, proxyText.c_str());
            bypass = proxy.ProxyBypass;
            std::replace(bypass.begin(), bypass.end(), ';', ',');
            if (!bypass.empty())
                curl_easy_setopt(h, CURLOPT_NOPROXY, bypass.c_str());
        }
        if (proxy.AccessType != TauHTTPAccessType::atDirect && !proxy.ProxyUsername.empty() &&
            !proxy.ProxyPassword.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.ProxyUsername.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.ProxyPassword.c_str());
        }

        // Redirects are followed unless switched off; a change of scheme is
        // allowed only when the matching "ignore redirect" option is set.
        const bool secure = parts.scheme == "https";
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, (inetOptions & ioNoAutoRedirect) ? 0L : 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        std::string redir = secure ? "https" : "http";
        if (secure && (inetOptions & ioIgnoreRedirectToHTTP))
            redir += ",http";
        if (!secure && (inetOptions & ioIgnoreRedirectToHTTPS))
            redir += ",https";
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, redir.c_str());
        // Cookies live for the redirects of this one transfer.
        if (!(inetOptions & ioNoCookies))
            curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
        // Each transfer has a handle of its own, so a kept connection would end
        // with it anyway; without ioKeepConnection the server is told to close.
        if (!(inetOptions & ioKeepConnection))
            curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        if (inetOptions & ioIgnoreCertificateInvalid)
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        if (inetOptions & ioIgnoreUnknownCertificateAuthority)
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        // ioIgnoreCertificateDateInvalid has no libcurl counterpart: an expired
        // certificate stays refused unless the authority check is off too.

        // Timeouts: the receive limit is "no byte for that long"; a GET sends
        // only its request line and headers, so the send limit needs no
        // counterpart beyond the connect and receive limits.
        if (timeouts.ConnectTimeout != 0)
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.ConnectTimeout));
        if (timeouts.ReceiveTimeout != 0) {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((timeouts.ReceiveTimeout + 999) / 1000));
        }
        // WinINet read the socket through buffers of its own, whatever the
        // caller's read size; so does libcurl here: its receive buffer is the
        // transfer buffer size but never below 64 KiB (nor above its maximum),
        // so a small setting does not cost a system call per few kilobytes.
        const long buffer =
            static_cast<long>(std::clamp<uint32_t>(bufferSize, kMinReceiveBuffer, CURL_MAX_READ_SIZE));
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, buffer);

        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TauTransfer::HeaderCb);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TauTransfer::WriteCb);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TauTransfer::ProgressCb);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        if (wantStatus) {
            curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &TauTransfer::PrereqCb);
            curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
        }
        if (wantBeforeRequest && !TauCustomThread::WorkerReplaced())
            owner->OnBeforeRequest(*owner, h);

        // Headers. The cache options have no counterpart: there is no local
        // cache. Of them only a forced reload means something on the wire.
        CurlList list;
        auto add = [&list](const std::string& line) {
            if (curl_slist* l = curl_slist_append(list.get(), line.c_str())) {
                list.release();
                list.reset(l);
            }
        };
        add("Accept: " + acceptTypes);
        for (const auto& line : extraHeaders)
            if (!line.empty())
                add(line);
        if (cacheFlags & (coAlwaysReload | coPragmaNoCache)) {
            add("Pragma: no-cache");
            add("Cache-Control: no-cache");
        }
        const uint32_t from = (resumePos != 0 || resumeEnd != 0) ? resumePos : range.StartRange;
        const uint32_t to = (resumePos != 0 || resumeEnd != 0) ? resumeEnd : range.EndRange;
        if (resumePos != 0 || resumeEnd != 0 || range.StartRange != 0 || range.EndRange != 0)
            add("Range: bytes=" + std::to_string(from) + "-" + (to != 0 ? std::to_string(to) : std::string()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());

        Status(10);
        Status(20);
        curl_easy_perform(h);
        if (Halt())
            return;
        Status(100);
        if (retry)
            continue;
        if (!responseDone && statusCode > 0) {
            // No body at all: the response is handled here instead.
            responseDone = true;
            if (!ResponseStep()) {
                if (Halt())
                    return;
                if (retry)
                    continue;
            }
        }
        return;
    }
}

TauCustomHTTP::TauCustomHTTP(UiThread& ui) : thread_(ui) {}

TauCustomHTTP::~TauCustomHTTP()
{
    destroying_ = true;
    // The worker reads only its own transfer; it is ended before the settings go.
    thread_.Shutdown();
}

void TauCustomHTTP::SetTransferBufferSize(uint32_t n)
{
    bufferSize_ = std::clamp<uint32_t>(n, 255, 2147483647u);
}

bool TauCustomHTTP::StartDownload(uint32_t resumeStart, uint32_t resumeEnd, bool wait)
{
    if (InTransfer)
        return false;
    InTransfer = true;
    Busy = true;
    auto t = std::make_shared<TauTransfer>();
    t->owner = this;
    t->url = URL;
    t->outputFileName = OutputFileName;
    t->acceptTypes = AcceptTypes;
    t->userAgent = UserAgent;
    t->referrer = Referrer;
    t->extraHeaders = ExtraHeaders;
    t->cacheFlags = CacheFlags;
    t->inetOptions = InternetOptions;
    t->range = Range;
    t->timeouts = Timeouts;
    t->proxy = Proxy;
    t->user = HTTPUsername;
    t->password = HTTPPassword;
    t->bufferSize = bufferSize_;
    t->workOffline = WorkOffline;
    t->digestOutput = DigestOutput;
    t->resumePos = resumeStart;
    t->resumeEnd = resumeEnd;
    t->wantHeaders = static_cast<bool>(OnResponseHeaders);
    t->wantProgress = static_cast<bool>(OnTransferProgress);
    t->wantAuth = static_cast<bool>(OnAuthorizationRequest);
    t->wantProxyAuth = static_cast<bool>(OnProxyAuthenticationRequest);
    t->wantBeforeRequest = static_cast<bool>(OnBeforeRequest);
    t->wantStatus = static_cast<bool>(OnConnectionStatus);
    t->wantRedirected = static_cast<bool>(OnRedirected);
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
    thread_.Run();
    thread_.BlockUntilDone = saved;
    return true;
}

void TauCustomHTTP::Publish(const TauTransfer& t)
{
    StatusCode = t.statusCode;
    ContentLength = t.contentLength;
    BytesRead = t.bytesRead;
    ResumePosition = t.resumePos;
    ResumeEnd = t.resumeEnd;
    ContentType = t.contentType;
    RawHeaders = t.rawHeaders;
    ContentLanguage = t.contentLanguage;
    ContentEncoding = t.contentEncoding;
    Location = t.location;
    ETag = t.etag;
    OutputSha256 = t.outputSha256;
    ServerDate = t.serverDate;
    LastModified = t.lastModified;
    Expires = t.expires;
    PercentDone = t.percentDone;
    ElapsedSeconds = t.elapsedSeconds;
    SecondsLeft = t.secondsLeft;
    TransferRate = t.transferRate;
    Succeeded = t.succeeded;
    ToFile = t.toFile;
    KeepGoing = t.keepGoing;
}

void TauCustomHTTP::Completion(const std::shared_ptr<TauTransfer>& t)
{
    // Runs on the UI thread while the worker waits, so `t` is ours to close.
    t->curl.reset();
    Busy = false;
    bool deleteOnFailure = false;
    Publish(*t);
    const std::string output = t->outputFileName;
    if (t->keepGoing) {
        if (t->succeeded && !t->HasStream()) {
            if (OnTransferEnded)
                OnTransferEnded(*this);
            if (OnEmptyResult)
                OnEmptyResult(*this);
            if (transfer_ == t)
                InTransfer = false;
            return;
        }
        if (t->succeeded) {
            t->out.Reset();  // complete on disk before anyone is told
            if (t->toFile && transfer_ == t)
                ReleaseTransfer();
            if (OnTransferDone)
                OnTransferDone(*this, t->contentType, t->bytesRead + t->resumePos, t->toFile ? nullptr : &t->memory);
        } else {
            const std::string* data = t->toFile ? nullptr : &t->memory;
            if (t->statusCode == 200 || t->statusCode == 206) {
                if (OnTransferBroken)
                    OnTransferBroken(*this, t->contentType, t->contentLength, t->bytesRead, data);
            } else if (t->statusCode == -1) {
                if (OnNoResponse)
                    OnNoResponse(*this);
            } else {
                if (OnHttpError)
                    OnHttpError(*this, t->statusCode, data);
                deleteOnFailure = t->toFile;
            }
            if (OnTransferEnded)
                OnTransferEnded(*this);
        }
    }
    // A handler may have started the next transfer: its state is left alone.
    t->out.Reset();
    if (transfer_ == t)
        ReleaseTransfer();
    if (deleteOnFailure)
        unlink(output.c_str());
    if (!t->keepGoing && OnTransferSkipped)
        OnTransferSkipped(*this);
}

void TauCustomHTTP::AbortCleanup(const std::shared_ptr<TauTransfer>&, bool direct)
{
    // From a worker's stop: end the run first, so the component is idle (and
    // can start again) while OnTransferAborted runs.
    if (!direct)
        thread_.KillAndRenew();
    const bool toFile = ToFile || (transfer_ && transfer_->toFile);
    const std::string output = transfer_ ? transfer_->outputFileName : OutputFileName;
    ReleaseTransfer();
    if (toFile && DeleteOnAbort)
        unlink(output.c_str());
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
    AbortCleanup(transfer_, true);
}

void TauCustomHTTP::ReleaseTransfer()
{
    // The file is closed by whoever owns the transfer last: here when no
    // worker uses it any more, else by the worker as it ends.
    if (transfer_ && !transfer_->workerActive)
        transfer_->out.Reset();
    transfer_.reset();
    ToFile = false;
    Busy = false;
    InTransfer = false;
}

void TauCustomHTTP::CloseConnection()
{
    if (transfer_ && !transfer_->workerActive) {
        transfer_->out.Reset();
        transfer_->curl.reset();
    }
}

std::string TauCustomHTTP::UrlFileName() const
{
    const std::string path = CrackUrl(URL).path;
    return path.substr(path.find_last_of("/\\") + 1);
}

std::string TauCustomHTTP::UrlHostName() const { return CrackUrl(URL).host; }

}  // namespace ql::upgrade
