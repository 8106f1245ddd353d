// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of qlquery, from the process start to its main window shown and
// answering, beside a minimal Qt Widgets program that shows one window with a
// line edit (bench/MinimalWindow.cpp), and beside that program again with a
// web view made after its window is shown (minimal-web), on a private Xvfb.
//
// One iteration starts the program and watches the X server: the time ends
// when the program's top-level window is mapped and the program has
// answered a _NET_WM_PING sent to it right then (a window unmapped before
// it answers is waited for again). The answer comes from the
// program's event loop, so it also waits for whatever the program does on
// the GUI thread after showing the window (its first paint, anything queued
// behind it): only then does a key typed into the window get handled. Both
// programs are killed after each start; qlquery runs from a copy in a
// temporary directory with the sample bank, its own runtime directory (the
// single-instance lock) and no network addresses.
#include "bench/TimesReporter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace ql::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The path of another qlquery (an earlier build) to measure beside this one
// as "qlquery-before"; it runs from the same directory with the same files.
constexpr const char* kBeforeVariable = "QL_BENCH_QLQUERY_BEFORE";

// The X server, its connection for watching, and qlquery's installed copy.
class Desktop {
public:
    Desktop()
    {
        if (!x_.Ok()) {
            std::fprintf(stderr, "no X server: %s\n", x_.Why().c_str());
            std::exit(1);
        }
        conn_ = xcb_connect(x_.Display().c_str(), nullptr);
        if (xcb_connection_has_error(conn_)) {
            std::fprintf(stderr, "cannot connect to %s\n", x_.Display().c_str());
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        wmProtocols_ = Atom("WM_PROTOCOLS");
        ping_ = Atom("_NET_WM_PING");
        pid_ = Atom("_NET_WM_PID");
        xcb_flush(conn_);

        for (const char* file : {"qlquery", "qlquery-web.so", "GameData.mdb", "start.htm", "help.htm"})
            fs::copy_file(test::BinPath(file), app_.File(file));
        // An earlier build, beside this one in the same run (QL_BENCH_QLQUERY_BEFORE).
        if (const char* before = std::getenv(kBeforeVariable))
            fs::copy_file(before, app_.File("qlquery-before"));
        // A web page that closes its window (ending qlquery) once it has
        // drawn its first frame.
        page_ = app_.Write("painted.htm", "<html><body><h1>painted</h1><script>"
                                          "requestAnimationFrame(function(){requestAnimationFrame(function(){"
                                          "window.close();});});</script></body></html>");
    }
    ~Desktop() { xcb_disconnect(conn_); }

    std::string Program(const std::string& name) const
    {
        if (name == "qlquery" || name == "qlquery-before")
            return app_.File(name);
        return name == "minimal" ? QL_BENCH_MINIMAL_WINDOW : QL_BENCH_MINIMAL_WEB_WINDOW;
    }

    // Starts the program and waits for its window to map and answer. The
    // times from the start, in seconds; nothing when it did not happen.
    struct Times {
        double mapped = 0;
        double answered = 0;
    };
    // whileRunning, when given, runs with the program's process id once it
    // answered, before the program is ended.
    std::vector<std::string> Env() const
    {
        std::vector<std::string> env = x_.Env();
        env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime_.Path(),
                               "QLQUERY_SEARCH_URL=http://127.0.0.1:9/?q=%s", "QLQUERY_HOME_PAGE=http://127.0.0.1:9/",
                               "QLQUERY_UPDATE_URL=file:///nonexistent/qnlr/update.inf"});
        return env;
    }

    // qlquery with a web start page that closes its window after its first
    // frame: seconds from the start to the program's end, nothing on failure.
    std::optional<double> WebPageOnce()
    {
        fs::remove(app_.File("config.ini"));
        std::vector<std::string> env = Env();
        env.push_back("QLQUERY_START_PAGE=file://" + page_);
        const Clock::time_point start = Clock::now();
        test::ChildProcess child(app_.File("qlquery"), {}, test::ChildProcess::Options{env, {}, -1});
        if (child.Wait(std::chrono::seconds(60)) != std::optional<int>(0))
            return std::nullopt;
        return Seconds(Clock::now() - start);
    }

    std::optional<Times> StartOnce(const std::string& program, const std::function<void(int)>& whileRunning = {})
    {
        fs::remove(app_.File("config.ini"));
        const std::vector<std::string> env = Env();
        Drain();
        const Clock::time_point start = Clock::now();
        test::ChildProcess child(program, {}, test::ChildProcess::Options{env, {}, -1});
        const Clock::time_point end = start + std::chrono::seconds(60);
        Times t;
        xcb_window_t window = XCB_NONE;
        while (Clock::now() < end) {
            xcb_generic_event_t* event = Next(end);
            if (!event)
                break;
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect && PidOf(map->window) == child.Pid()) {
                    window = map->window;
                    t.mapped = Seconds(Clock::now() - start);
                    SendPing(window);
                }
            } else if ((type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) && window != XCB_NONE &&
                       reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window) {
                // A window made again (as Qt does when an OpenGL view joins a
                // window made without OpenGL) counts from its new map.
                window = XCB_NONE;
            } else if (type == XCB_CLIENT_MESSAGE && window != XCB_NONE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == wmProtocols_ && message->data.data32[0] == ping_ &&
                    message->data.data32[2] == window) {
                    t.answered = Seconds(Clock::now() - start);
                    std::free(event);
                    if (whileRunning)
                        whileRunning(child.Pid());
                    return t;
                }
            }
            std::free(event);
        }
        return std::nullopt;
    }

private:
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    int PidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        int pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<int>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    void SendPing(xcb_window_t window)
    {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = wmProtocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = XCB_CURRENT_TIME;
        ping.data.data32[2] = window;
        xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(conn_);
    }

    xcb_generic_event_t* Next(Clock::time_point end)
    {
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(conn_))
                return event;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(conn_))
                return nullptr;
            pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        }
    }

    void Drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_))
            std::free(event);
    }

    test::XSession x_;
    test::TempDir app_;
    std::string page_;
    test::TempDir runtime_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t wmProtocols_ = XCB_NONE, ping_ = XCB_NONE, pid_ = XCB_NONE;
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

// CPU time (ms) the threads of a process have run so far (the scheduler's
// own count, in nanoseconds; threads that already ended are not in it).
double CpuMs(int pid)
{
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

void BM_StartUp(benchmark::State& state, const std::string& name)
{
    Desktop& desktop = TheDesktop();
    const std::string program = desktop.Program(name);
    double mapped = 0;
    double cpu = 0;
    for (auto _ : state) {
        const auto t = desktop.StartOnce(program, [&cpu](int pid) { cpu += CpuMs(pid); });
        if (!t) {
            state.SkipWithError("the window did not show and answer within 60 s");
            break;
        }
        state.SetIterationTime(t->answered);
        mapped += t->mapped;
    }
    state.counters["mapped_ms"] = benchmark::Counter(mapped * 1000, benchmark::Counter::kAvgIterations);
    // The program's own CPU time until it answered: less moved by the
    // machine's load than the time on the clock.
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The proportional set size (kB) of a process and every process below it:
// the program's share of the memory it uses, its web engine helpers included.
long TreePssKb(int pid)
{
    long kb = 0;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            kb += std::stol(line.substr(4));
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream children(task.path() / "children");
        for (int child; children >> child;)
            kb += TreePssKb(child);
    }
    return kb;
}

// Memory once the window answers and has had a moment to settle (the web
// engine, when one starts, starts within it).
constexpr auto kSettle = std::chrono::seconds(3);

void BM_Memory(benchmark::State& state, const std::string& name)
{
    Desktop& desktop = TheDesktop();
    const std::string program = desktop.Program(name);
    double pssKb = 0;
    for (auto _ : state) {
        const auto t = desktop.StartOnce(program, [&](int pid) {
            std::this_thread::sleep_for(kSettle);
            pssKb += static_cast<double>(TreePssKb(pid));
        });
        if (!t) {
            state.SkipWithError("the window did not show and answer within 60 s");
            break;
        }
        state.SetIterationTime(t->answered);
    }
    state.counters["pss_MB"] = benchmark::Counter(pssKb / 1024, benchmark::Counter::kAvgIterations);
}

// The first web page: qlquery started on a web start page, to the page's
// second animation frame (its first paint done) and the program's end. The
// web engine's plugin is loaded, and its OpenGL context made, on the way.
void BM_FirstWebPage(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    for (auto _ : state) {
        const auto t = desktop.WebPageOnce();
        if (!t) {
            state.SkipWithError("the web page did not paint and close within 60 s");
            break;
        }
        state.SetIterationTime(*t);
    }
}

// The console report, then the ratio of the medians (or of the single runs).
class RatioReporter : public TimesReporter {
    void PrintRatios() override
    {
        for (const char* program : {"qlquery", "qlquery-before"}) {
            const Times* ours = Find(std::string("startup/") + program);
            for (const char* reference : {"minimal", "minimal-web"}) {
                const Times* ref = Find(std::string("startup/") + reference);
                if (ours && ref && ref->real > 0)
                    std::printf("%s / %s = %.2f\n", program, reference, ours->real / ref->real);
            }
        }
        std::printf("(goal: qlquery / minimal <= 1.5)\n");
    }
};

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> programs = {"minimal", "minimal-web", "qlquery"};
    if (std::getenv(ql::bench::kBeforeVariable))
        programs.push_back("qlquery-before");
    for (const std::string& name : programs)
        benchmark::RegisterBenchmark((std::string("startup/") + name).c_str(), ql::bench::BM_StartUp, name)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    // Memory: --benchmark_filter=memory (each start waits a few seconds).
    for (const std::string& name : programs)
        benchmark::RegisterBenchmark((std::string("memory/") + name).c_str(), ql::bench::BM_Memory, std::string(name))
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("webpage/qlquery", ql::bench::BM_FirstWebPage)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    ql::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
