#pragma once

#include "upgrade/HttpDate.h"
#include "upgrade/TauCustomThread.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    atrArchive = 1, atrHidden = 2, atrReadOnly = 4, atrSystem = 8, atrTemporary = 16, atrOffline = 32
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

// The parts of an address as the transfer uses them.
struct UrlParts {
    std::string scheme, host, user, password, path, extra;  // extra: "?..." (the query)
    int port = 0;                                            // 0: the scheme's default
};
// Splits an address ("http://" assumed when it has no "://"); user, password and
// path come back with their %XX escapes decoded.
UrlParts CrackUrl(const std::string& url);
// Escapes the query for sending: bytes below 32 or from 128 up and the
// characters space # % * + < > become %XX.
std::string EncodeExtra(const std::string& extra);
// The realm of a WWW-Authenticate value: the text after the first `="`, without
// the value's last character.
std::string RealmOf(const std::string& wwwAuthenticate);

// The credentials' stored form ("LInfo"): a length byte N, then N bytes XORed
// with N ^ 0xEB: the user name's length, the user name and the password.
std::string EncodeLInfo(const std::string& user, const std::string& password);
bool DecodeLInfo(const std::string& bytes, std::string& user, std::string& password);

class TauCustomHTTP;
struct TauTransfer;

// Fetches one address at a time over HTTP(S) with libcurl, or reads a "file"
// address itself, into memory or an output file, on its worker thread. Every
// notification except OnBeforeRequest, OnConnectionStatus and OnRedirected runs
// on the user interface thread while the worker waits.
class TauCustomHTTP {
public:
    explicit TauCustomHTTP(UiThread& ui);
    virtual ~TauCustomHTTP();
    TauCustomHTTP(const TauCustomHTTP&) = delete;
    TauCustomHTTP& operator=(const TauCustomHTTP&) = delete;

    static const char* const kDefaultUserAgent;

    // Settings; change them only while no transfer runs.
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
    std::function<void(TauCustomHTTP& Sender, const std::string& ContentType, int64_t ContentLength,
                       int64_t BytesRead, const std::string* data)>
        OnTransferBroken;
    std::function<void(TauCustomHTTP& Sender)> OnNoResponse;
    std::function<void(TauCustomHTTP& Sender, int StatusCode, const std::string* data)> OnHttpError;
    std::function<void(TauCustomHTTP& Sender)> OnTransferEnded;
    std::function<void(TauCustomHTTP& Sender)> OnEmptyResult;
    std::function<void(TauCustomHTTP& Sender)> OnTransferAborted;
    // Worker thread. The handle is the transfer's CURL* easy handle.
    std::function<void(TauCustomHTTP& Sender, void* RequestHandle)> OnBeforeRequest;
    std::function<void(TauCustomHTTP& Sender, uint32_t Status, const std::string& Text)> OnConnectionStatus;
    std::function<void(TauCustomHTTP& Sender, const std::string& NewURL)> OnRedirected;

    // Operations.
    bool StartDownload(uint32_t resumeStart, uint32_t resumeEnd, bool wait);
    bool Download(bool wait) { return StartDownload(0, 0, wait); }
    void AbortTransfer(bool deleteFile, bool immediately);
    bool IsTransferring() const { return thread_.IsRunning(); }
    void ReleaseTransfer();
    void CloseConnection();
    std::string UrlFileName() const;
    std::string UrlHostName() const;

    // Transfer state, as of the last notification (read on the UI thread).
    int StatusCode = -1;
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
    bool Busy = false, InTransfer = false, Succeeded = false, ToFile = false, KeepGoing = true,
         DeleteOnAbort = false;
    // Lower-case hex SHA-256 of the completed output file with DigestOutput;
    // empty otherwise, or where the file could not be read back.
    std::string OutputSha256;

    // The component's worker thread.
    TauCustomThread& Thread() { return thread_; }
    UiThread& Ui() const { return thread_.Ui(); }

private:
    friend struct TauTransfer;
    void TransferRoutine();
    void Completion(const std::shared_ptr<TauTransfer>& t);
    void AbortCleanup(const std::shared_ptr<TauTransfer>& t, bool direct);
    void Publish(const TauTransfer& t);

    TauCustomThread thread_;
    uint32_t bufferSize_ = 4096;
    std::shared_ptr<TauTransfer> transfer_;  // the transfer now running, if any
    bool destroying_ = false;
};

}  // namespace ql::upgrade
