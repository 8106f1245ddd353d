// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a transfer of TauCustomHTTP is given and what it finds out: the
// settings copied at its start and the state its worker fills in, one struct
// each, shared by the component and its worker.

#include "upgrade/http/HttpAddress.h"
#include "upgrade/http/HttpDate.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ql::upgrade {

enum class TauHTTPAccessType { atPreconfig, atDirect, atUseProxy };

struct TauHTTPProxy {
    TauHTTPAccessType AccessType = TauHTTPAccessType::atPreconfig;
    int ProxyPort = 8080;
    std::string ProxyServer;
    std::string ProxyBypass = "127.0.0.1;";
    std::string ProxyUsername;
    std::string ProxyPassword;
};

struct TauHTTPRange {
    uint32_t StartRange = 0;
    uint32_t EndRange = 0;
};

// Milliseconds; 0 keeps the library's own value.
struct TauHTTPTimeouts {
    uint32_t ConnectTimeout = 0;
    uint32_t ReceiveTimeout = 0;
    uint32_t SendTimeout = 0;
};

// File attributes of the output file while incomplete and when complete. Linux
// files have no such attributes; the sets are kept for the callers that set
// them and otherwise ignored.
enum TauFileAttribute : unsigned {
    atrArchive = 1,
    atrHidden = 2,
    atrReadOnly = 4,
    atrSystem = 8,
    atrTemporary = 16,
    atrOffline = 32
};
struct TauOutputFileAttributes {
    unsigned Complete = atrArchive;
    unsigned Incomplete = atrArchive | atrTemporary;
};

enum TauCacheOption : unsigned {
    coAlwaysReload = 1u << 0,
    coReloadIfNoExpireInformation = 1u << 1,
    coReloadUpdatedObjects = 1u << 2,
    coPragmaNoCache = 1u << 3,
    coNoCacheWrite = 1u << 4,
    coCreateTempFilesIfCantCache = 1u << 5,
    coUseCacheIfNetFail = 1u << 6,
};
using TauCacheOptions = unsigned;
constexpr TauCacheOptions kDefaultCacheOptions =
    coReloadIfNoExpireInformation | coReloadUpdatedObjects | coCreateTempFilesIfCantCache;

enum TauInternetOption : unsigned {
    ioIgnoreCertificateInvalid = 1u << 0,
    ioIgnoreCertificateDateInvalid = 1u << 1,
    ioIgnoreUnknownCertificateAuthority = 1u << 2,
    ioIgnoreRedirectToHTTP = 1u << 3,
    ioIgnoreRedirectToHTTPS = 1u << 4,
    ioKeepConnection = 1u << 5,
    ioNoAuthentication = 1u << 6,
    ioNoAutoRedirect = 1u << 7,
    ioNoCookies = 1u << 8,
};
using TauInternetOptions = unsigned;

// Nothing received for this long ends a transfer: before a status as no
// response, after one as broken.
inline constexpr uint32_t kStallTimeoutMs = 30000;

// MaxBodySize for a body of any size.
inline constexpr int64_t kNoBodyLimit = -1;

// The settings of a transfer; change them only while no transfer runs.
struct TauHTTPSettings {
    static constexpr const char* kDefaultUserAgent = "qlQuery upgrade component (TauCustomHTTP)";

    std::string URL;
    std::string OutputFileName;  // empty: the body goes into memory
    TauOutputFileAttributes OutputFileAttributes;
    std::string AcceptTypes = "text/html, */*";
    std::string UserAgent = kDefaultUserAgent;
    std::string Referrer;
    std::vector<std::string> ExtraHeaders;
    TauCacheOptions CacheFlags = kDefaultCacheOptions;
    TauInternetOptions InternetOptions = ioKeepConnection;
    TauHTTPRange Range;
    TauHTTPTimeouts Timeouts;
    TauHTTPProxy Proxy;
    std::string HTTPUsername;
    std::string HTTPPassword;
    bool AutoDial = false;
    bool WorkOffline = false;
    // True: a completed output file is read back on the worker thread for its
    // SHA-256 (OutputSha256) before OnTransferDone, so the user interface
    // thread never waits for a large file to be hashed.
    bool DigestOutput = false;
    // The schemes URL may use (kEveryScheme, or kWebSchemes for addresses
    // that came from a server); any other ends the transfer as no response.
    std::string AllowedSchemes{kEveryScheme};
    // The most body bytes taken, whatever the value (0: an empty body only);
    // a larger body ends the transfer (OnSizeExceeded). kNoBodyLimit: none.
    int64_t MaxBodySize = kNoBodyLimit;
    // Milliseconds from the start after which the transfer ends as broken,
    // whatever still arrives; 0: none.
    uint32_t Deadline = 0;
    // Milliseconds without a byte received that end the transfer; 0: never.
    uint32_t StallTimeout = kStallTimeoutMs;
};

// The state of a transfer, as of its last notification.
struct TauTransferState {
    int StatusCode = -1;  // -1: no response yet
    int64_t ContentLength = 0;
    int64_t BytesRead = 0;
    uint32_t ResumePosition = 0;
    uint32_t ResumeEnd = 0;
    std::string ContentType, RawHeaders, ContentLanguage, ContentEncoding, Location, ETag;
    HttpTime ServerDate = 0, LastModified = 0, Expires = 0;
    uint8_t PercentDone = 0;
    uint32_t ElapsedSeconds = 0;
    int64_t SecondsLeft = 0;
    float TransferRate = 0;
    bool Succeeded = false, ToFile = false, KeepGoing = true;
    // Lower-case hex SHA-256 of the completed output file with DigestOutput;
    // empty otherwise, or where the file could not be read back.
    std::string OutputSha256;
    // The system's error number when the output file could not be written.
    int OutputError = 0;
};

// How a transfer ended.
enum class TauTransferEnd {
    Done,          // the whole body
    Skipped,       // a headers handler cleared KeepGoing
    Broken,        // a status of 200 or 206, then the body did not arrive whole
    NoResponse,    // no status: the host was not reached, the scheme refused
    HttpError,     // any other status
    SizeExceeded,  // the body is larger than MaxBodySize
    OutputFailed,  // the output file could not be created or written
};

// The connection states passed to OnConnectionStatus, numbered as they have
// always been.
enum class TauConnectionStatus : uint32_t {
    Resolving = 10,
    Resolved = 11,
    Connecting = 20,
    Connected = 21,
    Sending = 30,
    Sent = 31,
    Receiving = 40,
    Received = 41,
    ControlReceived = 42,
    Prefetch = 43,
    Closing = 50,
    Closed = 51,
    HandleCreated = 60,
    HandleClosing = 70,
    RequestComplete = 100,
    Redirect = 110,
    IntermediateResponse = 120,
    StateChange = 200,
};

struct TauTransfer;

// What a transfer's worker reports to: the component that started it. The
// worker calls the first four on its own thread; the others it runs on the
// user interface thread through RunOnUiThread and waits for them there.
class TauTransferListener {
public:
    virtual ~TauTransferListener() = default;

    // Worker thread: runs `fn` on the user interface thread and waits; does
    // nothing once the run has been replaced.
    virtual void RunOnUiThread(const std::function<void()>& fn) = 0;
    virtual void TransferStatus(uint32_t status, const char* text) = 0;
    virtual void TransferRedirected(const std::string& newUrl) = 0;
    // The handle is the request's CURL* easy handle.
    virtual void TransferBeforeRequest(void* requestHandle) = 0;

    // User interface thread, the worker waiting: the transfer's state is
    // the listener's to read, its settings to change for the next request.
    virtual void TransferHeaders(TauTransfer& t) = 0;
    virtual void TransferProgress(TauTransfer& t) = 0;
    virtual void TransferAuthorization(TauTransfer& t, const std::string& realm, bool& tryAgain) = 0;
    virtual void TransferProxyAuthentication(TauTransfer& t, bool& tryAgain) = 0;
    // The worker saw a stop request: the transfer ends here, without a completion.
    virtual void TransferStopped() = 0;
};

}  // namespace ql::upgrade
