// SPDX-License-Identifier: GPL-3.0-or-later
// The import form's preview of a big question file: from the click on
// 导入(&I) to the list painted, on a file of 100,000 questions, beside the
// import core reading the same file into its rows alone. The difference is
// what the form adds: the progress window (shown, moved a hundred times,
// painted, closed), the model told of the new rows and the list painted.
// A second pair of runs measures scrolling the filled list: one jump of the
// scroll bar and the repaint of the list, which must stay well inside a frame.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include "bench/SyntheticBank.h"
#include "bench/TimesReporter.h"
#include "import/QuestionImport.h"
#include "import/gui/TFrmEditCustomerData.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "sqlite/MkSqLite3.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace ql::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLines = 100000;

// A question file of kLines questions and an empty bank for the form.
struct PreviewSetup {
    fs::path dir;
    std::string file;
    std::unique_ptr<TMkSqlite> bank;

    PreviewSetup()
    {
        dir = fs::temp_directory_path() / ("ql-import-form-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "questions.txt").string();
        SyntheticBank source(7);
        std::ofstream out(file, std::ios::binary);
        for (size_t i = 0; i < kLines; ++i) {
            const SyntheticQuestion q = source.Next();
            out << q.question << '|' << q.answer << "\r\n";
        }
        out.close();
        bank = CreateBank((dir / "GameData.mdb").string());
    }
    ~PreviewSetup()
    {
        bank.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

PreviewSetup& Setup()
{
    static PreviewSetup setup;
    return setup;
}

std::unique_ptr<gui::TFrmEditCustomerData> NewForm()
{
    auto form = std::make_unique<gui::TFrmEditCustomerData>(*Setup().bank);
    form->show();
    form->btnEdtFile->setText(QString::fromStdString(Setup().file));
    QApplication::processEvents();
    return form;
}

void BM_FormPreview(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = NewForm();
        state.ResumeTiming();
        form->btnImport->click();
        form->lvPreview->viewport()->repaint();
        state.PauseTiming();
        rows = static_cast<size_t>(form->lvPreview->model()->rowCount());
        if (rows != kLines)
            state.SkipWithError("the list is not filled");
        form.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_CorePreview(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state) {
        QuestionImport import;
        const ImportStepResult r = import.ImportToPreview(Setup().file);
        rows = import.Rows().size();
        if (!r.ok() || rows != kLines)
            state.SkipWithError("the file is not read");
        state.PauseTiming();
        {
            QuestionImport gone = std::move(import);  // freeing the rows is not timed
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// One jump of the vertical scroll bar to a random place and the list painted.
void BM_FormScroll(benchmark::State& state)
{
    auto form = NewForm();
    form->btnImport->click();
    QScrollBar* bar = form->lvPreview->verticalScrollBar();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> place(bar->minimum(), bar->maximum());
    for (auto _ : state) {
        bar->setValue(place(random));
        form->lvPreview->viewport()->repaint();
    }
}

// Scrolling one row at a time, as a held arrow key or the wheel does.
void BM_FormScrollStep(benchmark::State& state)
{
    auto form = NewForm();
    form->btnImport->click();
    QScrollBar* bar = form->lvPreview->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    int step = 1;
    for (auto _ : state) {
        if (bar->value() == bar->maximum() || bar->value() == bar->minimum())
            step = -step;
        bar->setValue(bar->value() + step);
        form->lvPreview->viewport()->repaint();
    }
}

class PreviewReporter : public TimesReporter {
    void PrintRatios() override
    {
        const Times* form = Find("preview/form");
        const Times* core = Find("preview/core");
        if (form)
            std::printf("\npreview of %zu lines, click to list painted: %.0f ms CPU, %.0f ms real (goal < 2000 ms)",
                        kLines, form->cpu, form->real);
        // CPU time is the latency of this single-threaded work; wall time also
        // holds the waits for a core on a shared machine.
        if (form && core)
            std::printf("\nform - core: %.0f ms CPU (%.0f ms real); form / core: %.2f in CPU time",
                        form->cpu - core->cpu, form->real - core->real, form->cpu / core->cpu);
        std::printf("\n");
    }
};

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    using namespace ql::bench;
    benchmark::RegisterBenchmark("preview/core", BM_CorePreview)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("preview/form", BM_FormPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("scroll/jump", BM_FormScroll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("scroll/row", BM_FormScrollStep)->Unit(benchmark::kMicrosecond);
    PreviewReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
