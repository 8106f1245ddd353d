// SPDX-License-Identifier: GPL-3.0-or-later
// A 200 MB download from the local test server into a file: TauCustomHTTP as
// the upgrade uses it (its worker thread, progress delivered to the GUI
// thread, the default transfer buffer) beside `curl -o` of the same address.
// Both write into the same temporary directory; the server generates the
// bytes (/big/<n>), so the disk holds only the two outputs.
#include "tests/support/HttpTestServer.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "upgrade/http/TauCustomHTTP.h"
#include "upgrade/gui/QtUiThread.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace ql::bench {
namespace {

constexpr int64_t kSize = 200LL * 1024 * 1024;

struct Fixture {
    test::TempDir root, out;
    test::HttpTestServer server{root.Path()};
    std::string url = server.Url("/big/" + std::to_string(kSize));
};
Fixture* g_fixture = nullptr;

int64_t FileSize(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

long MaxRssKb()
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

void Ours(benchmark::State& state)
{
    const auto ui = upgrade::gui::QtUiThread::Acquire();
    upgrade::TauCustomHTTP http(*ui);
    int progressCalls = 0;
    http.OnTransferProgress = [&](upgrade::TauCustomHTTP&, const std::string&, int64_t, int64_t, uint32_t, int64_t,
                                  uint8_t, float, const std::string*) { ++progressCalls; };
    http.URL = g_fixture->url;
    http.OutputFileName = g_fixture->out.File("ours.bin");
    const long rssBefore = MaxRssKb();
    for (auto _ : state) {
        http.Download(true);
        if (FileSize(http.OutputFileName) != kSize)
            state.SkipWithError("incomplete download");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["max_rss_MB"] = double(MaxRssKb()) / 1024.0;
    state.counters["max_rss_growth_MB"] = double(MaxRssKb() - rssBefore) / 1024.0;
    state.counters["progress_calls"] = double(progressCalls) / double(state.iterations());
}

void Curl(benchmark::State& state)
{
    const std::string output = g_fixture->out.File("curl.bin");
    long maxRss = 0;
    for (auto _ : state) {
        const std::vector<std::string> args = {"curl", "-s", "-o", output, g_fixture->url};
        const std::vector<char*> argv = test::ExecArgv(args);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            break;
        }
        int status = 0;
        rusage ru{};
        ::wait4(pid, &status, 0, &ru);
        maxRss = std::max(maxRss, ru.ru_maxrss);
        if (FileSize(output) != kSize)
            state.SkipWithError("incomplete download");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["max_rss_MB"] = double(maxRss) / 1024.0;
}

// The component's own settings: the default transfer buffer (4096 bytes).
BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ql::bench::Fixture fixture;
    ql::bench::g_fixture = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
