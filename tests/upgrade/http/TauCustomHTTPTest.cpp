// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/http/TauCustomHTTP.h"
#include "upgrade/install/FileDigest.h"
#include "upgrade/gui/QtUiThread.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ql::upgrade {
namespace {

using test::HttpTestServer;
using test::TempDir;

// Compares the calling thread with the application object's thread; a QCoreApplication must
// already exist.
bool OnGui() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Records every notification of a transfer, and whether it came on the GUI thread.
struct Recorder {
    // Outcome notifications in arrival order; progress is kept apart in percents, so events stays
    // short enough to compare whole.
    std::vector<std::string> events;
    bool allOnGui = true;
    std::string body;
    // -1 marks a value that the matching notification never reported.
    int64_t size = -1, brokenLength = -1, brokenRead = -1;
    int httpError = 0;
    std::vector<int> percents;
    HttpTime lastModified = 0;
    bool dataWasNull = false;
    std::string failedFile;
    int failedError = 0;

    // allOnGui turns false for good as soon as any one notification arrives off the GUI thread.
    void Note(const std::string& e)
    {
        events.push_back(e);
        allOnGui = allOnGui && OnGui();
    }

    // Installs every handler afresh, which also replaces any handler a test put in place of one of
    // these.
    void Attach(TauCustomHTTP& h)
    {
        h.OnResponseHeaders = [this](TauCustomHTTP&, int status, const std::string&, const std::string&,
                                     const std::string&, const std::string&, int64_t, const std::string&, HttpTime,
                                     HttpTime modified, HttpTime, const std::string&, bool&) {
            Note("headers " + std::to_string(status));
            lastModified = modified;
        };
        h.OnTransferProgress = [this](TauCustomHTTP&, const std::string&, int64_t, int64_t, uint32_t, int64_t,
                                      uint8_t pct, float, const std::string*) {
            allOnGui = allOnGui && OnGui();
            percents.push_back(pct);
        };
        // A null data pointer means the body went to the output file rather than into memory.
        h.OnTransferDone = [this](TauCustomHTTP&, const std::string&, int64_t n, const std::string* data) {
            Note("done");
            size = n;
            dataWasNull = data == nullptr;
            if (data)
                body = *data;
        };
        h.OnTransferBroken = [this](TauCustomHTTP&, const std::string&, int64_t length, int64_t read,
                                    const std::string*) {
            Note("broken");
            brokenLength = length;
            brokenRead = read;
        };
        h.OnNoResponse = [this](TauCustomHTTP&) { Note("no response"); };
        // An error status can come with a body; it is kept so a test can check that the body
        // stayed in memory.
        h.OnHttpError = [this](TauCustomHTTP&, int status, const std::string* data) {
            Note("error " + std::to_string(status));
            httpError = status;
            if (data)
                body = *data;
        };
        h.OnTransferEnded = [this](TauCustomHTTP&) { Note("ended"); };
        h.OnSizeExceeded = [this](TauCustomHTTP&, int64_t) { Note("too large"); };
        h.OnOutputFailed = [this](TauCustomHTTP&, const std::string& file, int error) {
            Note("cannot write");
            failedFile = file;
            failedError = error;
        };
        h.OnTransferSkipped = [this](TauCustomHTTP&) { Note("skipped"); };
        h.OnTransferAborted = [this](TauCustomHTTP&) { Note("aborted"); };
    }
};

class TauCustomHTTPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // release.bin is 10000 bytes and update.inf 18 bytes: "#date=" is 6, the date 10 and the
        // CR LF 2.
        dir.Write("release.bin", Payload(10000));
        dir.Write("update.inf", "#date=09/06/2011\r\n");
        // A 1024-byte transfer buffer makes even small files arrive in several reads.
        http.SetTransferBufferSize(1024);
        rec.Attach(http);
    }

    static std::string Payload(size_t n)
    {
        // Letters a to z repeat by position, so index 27 is 'b'; a chunk that is lost or out of
        // order changes the content compared.
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + i % 26);
        return s;
    }

    bool WaitFor(const std::function<bool()>& done, uint32_t ms = 5000)
    {
        // Runs the user interface event loop, which delivers the notifications, until done holds
        // or ms milliseconds pass.
        return ui->WaitWhileProcessing(done, ms) == UiThread::WaitResult::Done;
    }

    std::vector<std::string> Fetch(const std::string& url)
    {
        // Download(true) returns only after the transfer has ended and its notifications have been
        // delivered, which is why the flags can be checked straight after it.
        http.URL = url;
        rec.events.clear();
        EXPECT_TRUE(http.Download(true));
        EXPECT_FALSE(http.InTransfer);
        EXPECT_FALSE(http.IsTransferring());
        return rec.events;
    }

    TempDir dir;
    HttpTestServer server{dir.Path()};
    // Declared before http because http is built from *ui and members are initialized in
    // declaration order; server likewise follows dir, whose path it serves.
    std::shared_ptr<gui::QtUiThread> ui = gui::QtUiThread::Acquire();
    TauCustomHTTP http{*ui};
    Recorder rec;
};

using Events = std::vector<std::string>;

TEST_F(TauCustomHTTPTest, FetchesIntoMemory)
{
    EXPECT_EQ(Fetch(server.Url("/files/update.inf")), (Events{"headers 200", "done"}));
    EXPECT_EQ(rec.body, "#date=09/06/2011\r\n");
    EXPECT_EQ(rec.size, 18);
    EXPECT_FALSE(rec.dataWasNull);
    EXPECT_TRUE(rec.allOnGui);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_EQ(http.ContentLength, 18);
    // The Last-Modified time reported in the headers must equal the served file's mtime, read here
    // with stat.
    struct stat st { };
    ASSERT_EQ(stat(dir.File("update.inf").c_str(), &st), 0);
    EXPECT_EQ(rec.lastModified, st.st_mtime);
}

TEST_F(TauCustomHTTPTest, FetchesIntoAFileWithProgressToTheEnd)
{
    // Larger than the receive buffer (64 KiB at least), so progress comes in steps.
    dir.Write("large.bin", Payload(1 << 20));
    http.OutputFileName = dir.File("out.uTMP");
    EXPECT_EQ(Fetch(server.Url("/files/large.bin")), (Events{"headers 200", "done"}));
    EXPECT_TRUE(rec.dataWasNull);
    EXPECT_EQ(rec.size, 1 << 20);
    EXPECT_EQ(test::ReadFile(dir.File("out.uTMP")), Payload(1 << 20));
    ASSERT_GE(rec.percents.size(), 2u);
    EXPECT_EQ(rec.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
    EXPECT_TRUE(rec.allOnGui);
}

TEST_F(TauCustomHTTPTest, TheOutputFilesDigestComesWithTheDoneNotification)
{
    dir.Write("large.bin", Payload(1 << 20));
    // whole is the digest expected from every case that writes to a file, since all of them copy
    // this same file.
    const std::string whole = FileSha256(dir.File("large.bin"));
    struct Case {
        const char* name;
        std::string url;
        bool toFile, digest, expectDigest;
    };
    const std::vector<Case> cases = {
        {"http into a file", server.Url("/files/large.bin"), true, true, true},
        {"local file into a file", "file://" + dir.File("large.bin"), true, true, true},
        {"not asked for", server.Url("/files/large.bin"), true, false, false},
        {"into memory", server.Url("/files/large.bin"), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Attaching again replaces the wrapper installed in the previous round, so wrappers do not
        // stack up.
        rec = Recorder();
        rec.Attach(http);
        std::string atDone = "unset";
        // The wrapper reads OutputSha256 at the moment of the done notification and then calls the
        // recorder's own handler, proving the digest is set before done is reported.
        auto done = http.OnTransferDone;
        http.OnTransferDone = [&](TauCustomHTTP& h, const std::string& type, int64_t n, const std::string* data) {
            atDone = h.OutputSha256;
            done(h, type, n, data);
        };
        http.DigestOutput = c.digest;
        http.OutputFileName = c.toFile ? dir.File(std::string(c.name) + ".uTMP") : std::string();
        Fetch(c.url);
        EXPECT_EQ(rec.events.back(), "done");
        // The digest is only filled in when the body goes to a file and DigestOutput is set;
        // otherwise it is the empty string.
        EXPECT_EQ(atDone, c.expectDigest ? whole : std::string());
        EXPECT_EQ(http.OutputSha256, atDone);
    }
}

TEST_F(TauCustomHTTPTest, AnErrorStatusKeepsTheBodyInMemoryAndCreatesNoFile)
{
    // An output file is named, yet a 404 leaves no file behind and keeps the error body in memory.
    http.OutputFileName = dir.File("missing.uTMP");
    EXPECT_EQ(Fetch(server.Url("/files/missing.bin")), (Events{"headers 404", "error 404", "ended"}));
    EXPECT_EQ(rec.body, "<html>not found</html>");
    EXPECT_NE(access(dir.File("missing.uTMP").c_str(), F_OK), 0);
}

TEST_F(TauCustomHTTPTest, AsksForCredentialsOn401AndRetries)
{
    std::vector<std::string> realms;
    // The first retry sends a wrong password, so the server answers 401 again and the handler is
    // asked a second time, both times for realm x. The 401 answers are not reported as header
    // events; only the final 200 is.
    http.OnAuthorizationRequest = [&](TauCustomHTTP& h, const std::string& realm, bool& tryAgain) {
        EXPECT_TRUE(OnGui());
        realms.push_back(realm);
        h.HTTPUsername = "user";
        h.HTTPPassword = realms.size() == 1 ? "wrong" : "secret";
        tryAgain = true;
    };
    EXPECT_EQ(Fetch(server.Url("/auth/update.inf")), (Events{"headers 200", "done"}));
    EXPECT_EQ(realms, (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(rec.body, "#date=09/06/2011\r\n");

    // A handler that gives up ends with the 401 itself.
    rec.events.clear();
    http.HTTPPassword = "wrong";
    // The handler leaves tryAgain untouched, so the 401 is reported as headers and as an error.
    http.OnAuthorizationRequest = [](TauCustomHTTP&, const std::string&, bool&) {};
    EXPECT_EQ(Fetch(server.Url("/auth/update.inf")), (Events{"headers 401", "error 401", "ended"}));
}

TEST_F(TauCustomHTTPTest, TellsABrokenBodyFromNoResponse)
{
    // /cut/600/1000 announces 1000 bytes but sends 600 before closing: a broken body with both
    // counts reported.
    EXPECT_EQ(Fetch(server.Url("/cut/600/1000")), (Events{"headers 200", "broken", "ended"}));
    EXPECT_EQ(rec.brokenLength, 1000);
    EXPECT_EQ(rec.brokenRead, 600);

    rec.events.clear();
    // A refused connection gives no headers at all and leaves StatusCode at -1.
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/files/update.inf"),
              (Events{"no response", "ended"}));
    EXPECT_EQ(http.StatusCode, -1);

    // Without a length whatever arrives is the whole body.
    rec.events.clear();
    EXPECT_EQ(Fetch(server.Url("/nolength/777")), (Events{"headers 200", "done"}));
    EXPECT_EQ(rec.size, 777);
}

TEST_F(TauCustomHTTPTest, ReadsFileAddressesItself)
{
    http.OutputFileName = dir.File("copy.uTMP");
    // file addresses are read without any headers notification, yet progress still reaches 100.
    EXPECT_EQ(Fetch("file://" + dir.File("release.bin")), (Events{"done"}));
    EXPECT_EQ(test::ReadFile(dir.File("copy.uTMP")), Payload(10000));
    EXPECT_EQ(rec.percents.back(), 100);

    rec.events.clear();
    // A missing local file is reported as an error with status 404, the same as on the web.
    EXPECT_EQ(Fetch("file://" + dir.File("nothing.bin")), (Events{"error 404", "ended"}));
}

TEST_F(TauCustomHTTPTest, SendsTheRequestAsConfigured)
{
    http.Range.StartRange = 5;
    http.ExtraHeaders = {"X-Test: 1"};
    http.Referrer = "http://127.0.0.1/from";
    // No "://": http is assumed. The query is escaped before sending.
    Fetch(server.Url("/echo?a b+c").substr(7));
    // /echo sends back the request it received as the body, so the request line and the headers
    // can be searched in it.
    EXPECT_NE(rec.body.find("GET /echo?a%20b%2Bc HTTP/1.1"), std::string::npos) << rec.body;
    // StartRange 5 with no end becomes the open range bytes=5-.
    EXPECT_NE(rec.body.find("Range: bytes=5-"), std::string::npos);
    EXPECT_NE(rec.body.find("X-Test: 1"), std::string::npos);
    EXPECT_NE(rec.body.find("Referer: http://127.0.0.1/from"), std::string::npos);
    EXPECT_NE(rec.body.find("Accept: text/html, */*"), std::string::npos);
    EXPECT_NE(rec.body.find(std::string("User-Agent: ") + TauCustomHTTP::kDefaultUserAgent), std::string::npos);

    // An escape in the query is sent as it was written.
    rec.body.clear();
    // Escapes already present in the query are not escaped a second time.
    Fetch(server.Url("/echo?q=a%26b%20c"));
    EXPECT_NE(rec.body.find("GET /echo?q=a%26b%20c HTTP/1.1"), std::string::npos) << rec.body;
}

// Through a proxy the request line carries the whole address, which is how each check tells a
// proxied request from a direct one.
TEST_F(TauCustomHTTPTest, GoesThroughTheProxyChosen)
{
    const std::string port = std::to_string(server.Port());
    const char* saved = std::getenv("http_proxy");
    // The test server answers proxy requests itself: the host below is never resolved.
    setenv("http_proxy", ("http://127.0.0.1:" + port).c_str(), 1);
    // The default access type follows the http_proxy environment variable.
    Fetch("http://upgrade.invalid/echo");  // preconfigured: the environment's proxy
    EXPECT_NE(rec.body.find("GET http://upgrade.invalid/echo"), std::string::npos) << rec.body;

    rec.body.clear();
    http.Proxy.AccessType = TauHTTPAccessType::atDirect;
    // The environment now points at a port that refuses connections, so a successful fetch shows
    // that direct access ignored it.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(test::RefusedPort())).c_str(), 1);
    Fetch(server.Url("/echo"));  // direct: the environment is ignored
    EXPECT_NE(rec.body.find("GET /echo"), std::string::npos);

    rec.body.clear();
    http.Proxy.AccessType = TauHTTPAccessType::atUseProxy;
    // An explicit proxy is used with an empty bypass list, so the request goes through it.
    http.Proxy.ProxyServer = "127.0.0.1";
    http.Proxy.ProxyPort = server.Port();
    http.Proxy.ProxyBypass = "";
    Fetch("http://upgrade.invalid/echo");
    EXPECT_NE(rec.body.find("GET http://upgrade.invalid/echo"), std::string::npos) << rec.body;
    // http_proxy is restored or removed so later tests see the environment as it was.
    if (saved)
        setenv("http_proxy", saved, 1);
    else
        unsetenv("http_proxy");
}

TEST_F(TauCustomHTTPTest, HeadersHandlerCanSkipTheBody)
{
    http.OutputFileName = dir.File("skip.uTMP");
    // Setting keepGoing to false skips the body; only the skipped event follows, and no output
    // file is made.
    http.OnResponseHeaders = [](TauCustomHTTP&, int, const std::string&, const std::string&, const std::string&,
                                const std::string&, int64_t, const std::string&, HttpTime, HttpTime, HttpTime,
                                const std::string&, bool& keepGoing) { keepGoing = false; };
    EXPECT_EQ(Fetch(server.Url("/files/release.bin")), (Events{"skipped"}));
    EXPECT_NE(access(dir.File("skip.uTMP").c_str(), F_OK), 0);
}

TEST_F(TauCustomHTTPTest, StopDuringTheBodyAbortsOnceAndAllowsANewStart)
{
    http.OutputFileName = dir.File("slow.uTMP");
    // Aborting from the first progress notification stops the transfer while the body is still
    // arriving; /slow keeps the body coming slowly enough for that.
    http.OnTransferProgress = [&](TauCustomHTTP& h, const std::string&, int64_t, int64_t, uint32_t, int64_t, uint8_t,
                                  float, const std::string*) { h.AbortTransfer(false, false); };
    http.URL = server.Url("/slow/100000");
    // With false, Download starts the transfer and returns at once; a second start is refused
    // while it runs.
    ASSERT_TRUE(http.Download(false));
    EXPECT_FALSE(http.Download(false));  // refused while one runs
    ASSERT_TRUE(WaitFor([&] { return rec.events.size() >= 2; }));
    // Waiting with a condition that never holds runs the event loop for 50 ms, giving any stray
    // notification time to arrive.
    WaitFor([] { return false; }, 50);  // nothing may follow the abort
    EXPECT_EQ(rec.events, (Events{"headers 200", "aborted"}));
    EXPECT_FALSE(http.IsTransferring());
    // The partial output file remains because the abort asked for no deletion.
    EXPECT_EQ(access(dir.File("slow.uTMP").c_str(), F_OK), 0);  // kept: no delete asked

    // The same with deletion, then a fresh transfer.
    rec.events.clear();
    http.OnTransferProgress = [&](TauCustomHTTP& h, const std::string&, int64_t, int64_t, uint32_t, int64_t, uint8_t,
                                  float, const std::string*) { h.AbortTransfer(true, false); };
    ASSERT_TRUE(http.Download(false));
    ASSERT_TRUE(WaitFor([&] { return rec.events.size() == 2; }));
    EXPECT_NE(access(dir.File("slow.uTMP").c_str(), F_OK), 0);

    rec.events.clear();
    // Attaching again restores the recorder's progress handler in place of the aborting one.
    rec.Attach(http);
    http.OutputFileName.clear();
    EXPECT_EQ(Fetch(server.Url("/files/update.inf")), (Events{"headers 200", "done"}));
}

// A stop asked for just as a transfer starts, before the server has said
// anything, ends it as aborted: at once on the user interface thread (the
// worker not yet running), as the worker sets up its request, and once the
// request is on its way. The server would stay silent for a minute.
TEST_F(TauCustomHTTPTest, AStopAsTheTransferStartsIsNeverMissed)
{
    // Three moments are tried: the stop asked for straight after Download returns, from the hook
    // called while the request is set up, and when the connection status reports the request being
    // sent. Each must end with aborted alone, long before the server's silence ends, and with the
    // output deleted.
    constexpr auto kServerSilence = std::chrono::seconds(60);  // how long /silent answers nothing
    constexpr uint32_t kSendingRequest = 30;                   // the connection status before the request goes
    enum class When { AtOnce, SettingUpTheRequest, RequestSent };
    for (const When when : {When::AtOnce, When::SettingUpTheRequest, When::RequestSent}) {
        SCOPED_TRACE(int(when));
        rec.events.clear();
        const std::string output = dir.File("silent.uTMP");
        http.OutputFileName = output;
        // With StallTimeout 0, only the stop can end the transfer before the server does, so
        // finishing under a minute shows the stop took effect.
        http.StallTimeout = 0;  // nothing but the stop ends it before the server does
        http.URL = server.Url("/silent");
        // From the worker: the stop is asked for on the user interface thread.
        const auto stop = [this] { ui->Call([this] { http.AbortTransfer(true, false); }); };
        // Both hooks are cleared each round so a hook from an earlier round does not fire again.
        http.OnBeforeRequest = nullptr;
        http.OnConnectionStatus = nullptr;
        if (when == When::SettingUpTheRequest)
            http.OnBeforeRequest = [stop](TauCustomHTTP&, void*) { stop(); };
        if (when == When::RequestSent)
            http.OnConnectionStatus = [stop](TauCustomHTTP&, uint32_t status, const std::string&) {
                if (status == kSendingRequest)
                    stop();
            };
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(http.Download(false));
        if (when == When::AtOnce)
            http.AbortTransfer(true, false);
        ASSERT_TRUE(WaitFor([&] { return !rec.events.empty() && !http.IsTransferring(); }, 10000));
        // Ending well before the 60 seconds of silence shows that the stop, not the server, ended
        // the transfer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kServerSilence);
        WaitFor([] { return false; }, 50);  // nothing may follow the abort
        EXPECT_EQ(rec.events, (Events{"aborted"}));
        EXPECT_NE(access(output.c_str(), F_OK), 0);
    }
    // The component starts again as usual.
    http.OnBeforeRequest = nullptr;
    http.OnConnectionStatus = nullptr;
    // The next fetch goes to memory again, as before these rounds.
    http.OutputFileName.clear();
    EXPECT_EQ(Fetch(server.Url("/files/update.inf")), (Events{"headers 200", "done"}));
}

TEST_F(TauCustomHTTPTest, AHandlerMayStartTheNextTransfer)
{
    // As the upgrade does: each done notification starts the next file.
    const std::vector<std::string> files = {"update.inf", "release.bin", "update.inf"};
    size_t next = 0;
    std::vector<int64_t> sizes;
    // Each done notification points the component at the next file and starts it from inside the
    // handler; ReleaseTransfer is called before Download, and Download must accept the new start.
    http.OnTransferDone = [&](TauCustomHTTP& h, const std::string&, int64_t n, const std::string*) {
        sizes.push_back(n);
        if (++next < files.size()) {
            h.URL = server.Url("/files/" + files[next]);
            h.OutputFileName = dir.File("part" + std::to_string(next));
            h.ReleaseTransfer();
            EXPECT_TRUE(h.Download(false));
        }
    };
    http.URL = server.Url("/files/" + files[0]);
    http.Download(false);
    // Done only once all three sizes are in and InTransfer is false, so the last transfer has
    // fully finished.
    ASSERT_TRUE(WaitFor([&] { return sizes.size() == 3 && !http.InTransfer; }));
    // The files are fetched in order: 18, 10000 and 18 bytes, and part1 must hold the 10000-byte
    // file.
    EXPECT_EQ(sizes, (std::vector<int64_t>{18, 10000, 18}));
    EXPECT_EQ(test::ReadFile(dir.File("part1")), Payload(10000));
}

TEST_F(TauCustomHTTPTest, AConnectionThatFailsAfterTheStatusIsBrokenWithOrWithoutALength)
{
    // Chunked: no length announced, the last chunk never comes.
    http.OutputFileName = dir.File("cut.uTMP");
    // /chunked/700 sends 700 bytes of chunked body with no end chunk: broken even with no length
    // announced, and Succeeded stays false.
    EXPECT_EQ(Fetch(server.Url("/chunked/700")), (Events{"headers 200", "broken", "ended"}));
    EXPECT_EQ(rec.brokenRead, 700);
    EXPECT_FALSE(http.Succeeded);

    // Nothing received for the stall time, after the status: broken as well.
    http.StallTimeout = 300;
    EXPECT_EQ(Fetch(server.Url("/stall/500")), (Events{"headers 200", "broken", "ended"}));
    EXPECT_EQ(rec.brokenRead, 500);

    // Before any status the silence is no response.
    EXPECT_EQ(Fetch(server.Url("/silent")), (Events{"no response", "ended"}));
    EXPECT_EQ(http.StatusCode, -1);
}

TEST_F(TauCustomHTTPTest, ABodyOverTheLimitEndsTheTransfer)
{
    // An endless body stops at the limit: at most 100000 bytes are counted and at most that many
    // end up in the file.
    http.MaxBodySize = 100000;
    http.OutputFileName = dir.File("endless.uTMP");
    EXPECT_EQ(Fetch(server.Url("/endless")), (Events{"headers 200", "too large", "ended"}));
    EXPECT_LE(http.BytesRead, 100000);
    EXPECT_LE(test::ReadFile(dir.File("endless.uTMP")).size(), 100000u);

    // An announced length over the limit is refused before the body: no file.
    http.OutputFileName = dir.File("big.uTMP");
    // A length announced over the limit is refused even before the headers notification, so no
    // file is created.
    EXPECT_EQ(Fetch(server.Url("/big/100001")), (Events{"too large", "ended"}));
    EXPECT_NE(access(dir.File("big.uTMP").c_str(), F_OK), 0);

    // In memory and from a local file alike; at the limit itself all is well.
    http.OutputFileName.clear();
    http.MaxBodySize = 10000;
    // At the limit itself the transfer succeeds, whether the source is a local file or a body of
    // unknown length; one byte less of limit makes both too large.
    EXPECT_EQ(Fetch("file://" + dir.File("release.bin")), (Events{"done"}));
    EXPECT_EQ(Fetch(server.Url("/nolength/10000")), (Events{"headers 200", "done"}));
    http.MaxBodySize = 9999;
    EXPECT_EQ(Fetch("file://" + dir.File("release.bin")), (Events{"too large", "ended"}));
    EXPECT_EQ(Fetch(server.Url("/nolength/10000")), (Events{"headers 200", "too large", "ended"}));

    // 0 is a limit too: an empty body only.
    http.MaxBodySize = 0;
    // A limit of 0 allows only an empty body, refusing a single byte whether announced or not.
    EXPECT_EQ(Fetch(server.Url("/nolength/1")), (Events{"headers 200", "too large", "ended"}));
    EXPECT_EQ(Fetch(server.Url("/big/1")), (Events{"too large", "ended"}));
    EXPECT_EQ(Fetch(server.Url("/nolength/0")), (Events{"headers 200", "done"}));
}

TEST_F(TauCustomHTTPTest, OnlyTheAllowedSchemesAreFetched)
{
    // The listener records whether anything ever connected to it, so the end of the test can show
    // that no disallowed address was opened.
    test::SilentListener other;
    const std::string local = "127.0.0.1:" + std::to_string(other.Port());
    dir.Write("secret.txt", "local secret");
    http.AllowedSchemes = kWebSchemes;
    // With only the web schemes allowed, gopher, dict, ftp and file addresses all end as no
    // response with nothing read.
    for (const std::string& url : {"gopher://" + local + "/1x", "dict://" + local + "/d:x", "ftp://" + local + "/x",
                                   "file://" + dir.File("secret.txt")}) {
        SCOPED_TRACE(url);
        rec = Recorder();
        rec.Attach(http);
        EXPECT_EQ(Fetch(url), (Events{"no response", "ended"}));
        EXPECT_EQ(rec.body, "");
    }
    // Redirects to them are not followed either, whatever the schemes allowed.
    for (const std::string& target :
         {"gopher://" + local + "/1x", "dict://" + local + "/d:x", "file://" + dir.File("secret.txt")}) {
        SCOPED_TRACE(target);
        // A redirect to another scheme is reported as a 302 error even when every scheme is
        // allowed, and the file is never read.
        for (const std::string_view schemes : {kWebSchemes, kEveryScheme}) {
            rec = Recorder();
            rec.Attach(http);
            http.AllowedSchemes = schemes;
            EXPECT_EQ(Fetch(server.Url("/redirect?" + target)), (Events{"headers 302", "error 302", "ended"}));
            EXPECT_EQ(rec.body.find("secret"), std::string::npos);
        }
    }
    EXPECT_FALSE(other.Connected());

    // The web itself, and local files where they are allowed.
    rec = Recorder();
    rec.Attach(http);
    http.AllowedSchemes = kWebSchemes;
    EXPECT_EQ(Fetch(server.Url("/files/update.inf")), (Events{"headers 200", "done"}));
    http.AllowedSchemes = kEveryScheme;
    // A file address is read only when every scheme is allowed.
    EXPECT_EQ(Fetch("file://" + dir.File("secret.txt")), (Events{"done"}));
    EXPECT_EQ(rec.body, "local secret");
}

TEST_F(TauCustomHTTPTest, AnOutputThatCannotBeWrittenIsReportedWithTheSystemsReason)
{
    // /dev/full takes the open and refuses every write as a full disk does.
    http.OutputFileName = "/dev/full";
    EXPECT_EQ(Fetch(server.Url("/files/release.bin")), (Events{"headers 200", "cannot write", "ended"}));
    EXPECT_EQ(rec.failedFile, "/dev/full");
    EXPECT_EQ(rec.failedError, ENOSPC);

    http.OutputFileName = dir.File("no/such/dir/out.uTMP");
    // A missing directory fails on open with ENOENT; the source here is a local file, so there is
    // no headers event.
    EXPECT_EQ(Fetch("file://" + dir.File("release.bin")), (Events{"cannot write", "ended"}));
    EXPECT_EQ(rec.failedFile, dir.File("no/such/dir/out.uTMP"));
    EXPECT_EQ(rec.failedError, ENOENT);
}

}  // namespace
}  // namespace ql::upgrade
