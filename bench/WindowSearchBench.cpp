// SPDX-License-Identifier: GPL-3.0-or-later
// One search in the main window, from the Enter key in the keyword field to
// the result list painted, on the synthetic 100k bank, beside the core search
// alone (KeywordSearch::Run on its own connection to the same file with the
// same keyword). The difference is what the window adds: the status text
// painted before the query, the lists filled, the answer pane coloured and
// the list painted. Runs on the offscreen platform unless QT_QPA_PLATFORM
// names another; the web pane's engine is not started.
#include "app/config.h"
#include "app/gui/TFrmqlQuery.h"
#include "app/gui/WebPane.h"
#include "bench/SyntheticBank.h"
#include "platform/qt/QtCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/KeywordSearch.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ql::bench {
namespace {

// 100k unless QL_WINDOW_BANK names another size (1000000 for the keystroke goal).
const size_t kBankSize = [] {
    const char* size = std::getenv("QL_WINDOW_BANK");
    return size && *size ? std::stoul(size) : size_t{100000};
}();

struct SearchCase {
    const char* name;
    SearchMode mode;
    std::string keyword;  // GBK
};

const std::vector<SearchCase>& Cases()
{
    static const std::vector<SearchCase> cases = {
        {"zh-common", 0, SyntheticBank::CommonKeyword()},
        {"zh-poem", 0, SyntheticBank::PoemKeyword()},
        {"zh-miss", 0, SyntheticBank::MissingKeyword()},
    };
    return cases;
}

// An application directory holding a link to the cached bank, so the window
// opens it as GameData.mdb; removed with its config.ini at the end.
class WindowBench {
public:
    WindowBench()
    {
        dir_ = std::filesystem::temp_directory_path() / ("ql_window_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        std::filesystem::create_symlink(SyntheticBank::Cached(kBankSize), dir_ / "GameData.mdb");
        window_ = std::make_unique<gui::TFrmqlQuery>(options_, dir_.string() + "/");
        window_->resize(565, 517);
        window_->show();
        window_->activateWindow();
        (void)QTest::qWaitForWindowActive(window_.get());
        keyword_ = window_->findChild<QLineEdit*>("lbledt_content");
        list_ = window_->findChild<QListWidget*>("lst_backQuestion");
        // The column cache, loaded after the first paint on a thread of its own.
        for (int i = 0; i < 1200 && !window_->SearchUsesColumns(); ++i)
            QTest::qWait(50);
    }
    ~WindowBench()
    {
        window_.reset();
        std::filesystem::remove_all(dir_);
    }

    gui::TFrmqlQuery& Window() { return *window_; }
    QLineEdit* Keyword() { return keyword_; }
    QListWidget* List() { return list_; }

private:
    std::filesystem::path dir_;
    TIniOptions options_;
    std::unique_ptr<gui::TFrmqlQuery> window_;
    QLineEdit* keyword_ = nullptr;
    QListWidget* list_ = nullptr;
};

WindowBench& Bench()
{
    static WindowBench bench;
    return bench;
}

void BM_Window(benchmark::State& state, const SearchCase& c)
{
    WindowBench& b = Bench();
    b.Keyword()->setText(qt::FromGbk(c.keyword));
    // Mode 0 is the window's mode after a start without config.ini.
    for (auto _ : state) {
        QTest::keyClick(b.Keyword(), Qt::Key_Return);
        b.List()->viewport()->repaint();
    }
    state.counters["rows"] = b.List()->count();
}

// Search as you type: one keystroke (the last character of the keyword
// added to the rest, as an input method commits it) to the list painted.
void BM_Keystroke(benchmark::State& state, const SearchCase& c)
{
    WindowBench& b = Bench();
    QAction* asYouType = b.Window().findChild<QAction*>("menu_SearchAsYouType");
    if (!asYouType->isChecked())
        asYouType->trigger();
    const QString full = qt::FromGbk(c.keyword);
    const QString start = full.left(full.size() - 1);
    for (auto _ : state) {
        state.PauseTiming();
        b.Keyword()->setText(start);
        state.ResumeTiming();
        b.Keyword()->setText(full);
        b.List()->viewport()->repaint();
    }
    asYouType->trigger();
    state.counters["rows"] = b.List()->count();
    state.counters["columns"] = b.Window().SearchUsesColumns() ? 1 : 0;
}

void BM_Core(benchmark::State& state, const SearchCase& c)
{
    static const std::unique_ptr<TMkSqlite> bank = OpenBank(SyntheticBank::Cached(kBankSize));
    KeywordSearch search(*bank);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.Run(c.keyword, c.mode));
    state.counters["rows"] = static_cast<double>(search.Hits().size());
}

void Register()
{
    for (const SearchCase& c : Cases()) {
        benchmark::RegisterBenchmark((std::string("core/") + c.name).c_str(), BM_Core, c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("window/") + c.name).c_str(), BM_Window, c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("keystroke/") + c.name).c_str(), BM_Keystroke, c)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QLQUERY_START_PAGE", "about:blank");
    ql::gui::WebPane::SetEngineEnabled(false);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ql::bench::Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
