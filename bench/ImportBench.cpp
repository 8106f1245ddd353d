// SPDX-License-Identifier: GPL-3.0-or-later
// Saving 10,000 new questions into a bank of 100,000, side by side:
//   ours      QuestionImport::SavePreview on a bank opened with OpenBank
//   raw       a plain loop on the engine's C API that runs only the inserts
//             (the same SQL texts, answers enciphered the same way) and the
//             flag update, in one transaction: no duplicate test at all
//   old-scan  the same loop with the duplicate test the import used before,
//             "select count(*) ... where Q like '...'" per question through
//             the GBK-aware like(), which reads the whole table every time
// Every iteration starts from a fresh copy of the bank, made outside the
// timing. The preview rows are read from a question file once, beforehand.
// At the end: ours / raw and old-scan / raw as ratios of time.
#include "bench/RawDb.h"
#include "bench/SyntheticBank.h"
#include "bench/TimesReporter.h"
#include "import/QuestionImport.h"
#include "platform/GbkCodec.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/encrypt.h"
#include "sqlite/MkSqLite3.h"
#include "sqlite/SqlText.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <unistd.h>

namespace ql::bench {
namespace {

namespace fs = std::filesystem;

// 10,000 into 100,000 unless QL_IMPORT_BANK and QL_IMPORT_NEW say otherwise
// (100,000 into 1,000,000: QL_IMPORT_BANK=1000000 QL_IMPORT_NEW=100000).
size_t SizeFromEnv(const char* name, size_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::stoul(value) : fallback;
}
const size_t kBankSize = SizeFromEnv("QL_IMPORT_BANK", 100000);
const size_t kNewQuestions = SizeFromEnv("QL_IMPORT_NEW", 10000);
// Iterations of each search after an import (each saves into a fresh copy):
// a single search takes well under a millisecond, so a few more steady the
// mean; QL_SEARCH_ITERATIONS sets them.
const size_t kSearchIterations = SizeFromEnv("QL_SEARCH_ITERATIONS", kNewQuestions > 10000 ? 3 : 15);

// The bank to start from, a question file of new questions read into a
// preview once, and the path each iteration copies the bank to.
struct ImportSetup {
    fs::path dir;
    std::string base;
    std::string work;
    std::string other;  // a second copy, for the save beside a search
    QuestionImport preview;

    ImportSetup()
    {
        dir = fs::temp_directory_path() / ("ql-import-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The column cache of each fresh copy goes here, not into the user's.
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        base = SyntheticBank::Cached(kBankSize);
        work = (dir / "GameData.mdb").string();
        other = (dir / "Other.mdb").string();
        const std::string file = (dir / "questions.txt").string();
        {
            // Another seed than the bank's, and a numbered tail, so that every
            // question is new to the bank.
            SyntheticBank source(7);
            std::ofstream out(file, std::ios::binary);
            for (size_t i = 0; i < kNewQuestions; ++i) {
                const SyntheticQuestion q = source.Next();
                out << q.question << Utf8ToGbk("（新" + std::to_string(i) + "）") << '|' << q.answer << '\n';
            }
        }
        const ImportStepResult r = preview.ImportToPreview(file);
        if (!r.ok() || preview.Rows().size() != kNewQuestions)
            throw std::runtime_error("cannot read the question file: " + r.message);
        // Read the bank once so that neither side pays for the page cache.
        FreshCopy();
    }
    ~ImportSetup()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The bank as it was: the same file each time (copied over in place, so
    // the same inode, and its time set back), so the column cache made for it
    // in the first iteration matches it again and is not made anew; the delta
    // an earlier save left beside the cache goes.
    void FreshCopy() const { FreshCopy(work); }
    void FreshCopy(const std::string& path) const
    {
        fs::copy_file(base, path, fs::copy_options::overwrite_existing);
        fs::last_write_time(path, fs::last_write_time(base));
        std::error_code ec;
        fs::remove(ColumnCachePath(path) + ".delta", ec);
    }
};

ImportSetup& Setup()
{
    static ImportSetup setup;
    return setup;
}

class RawBank {
public:
    explicit RawBank(const std::string& path) : db_(path, SQLITE_OPEN_READWRITE, true) { }

    // The save of the import, statement for statement, with or without the
    // old duplicate test; returns the rows inserted.
    int Save(const std::vector<PreviewRow>& rows, bool likeScan)
    {
        int inserted = 0;
        Exec("begin");
        for (const PreviewRow& row : rows) {
            if (likeScan &&
                Count("select count(*) as num from GameQ where Q like '" + SqlStringBody(row.question) + "'") > 0)
                continue;
            Exec("INSERT INTO GameQ (Q,A,spell) VALUES('" + SqlStringBody(row.question) + "','" +
                 SqlStringBody(Encrypt(row.answer, AnswerKey)) + "','" + SqlStringBody(row.spell) + "')");
            ++inserted;
        }
        Exec("update ImportFlag set Flag=1");
        Exec("commit");
        return inserted;
    }

private:
    void Exec(const std::string& sql)
    {
        sqlite3_stmt* stmt = Prepare(sql);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            db_.Fail(sql);
    }
    sqlite3_int64 Count(const std::string& sql)
    {
        sqlite3_stmt* stmt = Prepare(sql);
        const sqlite3_int64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        if (n < 0)
            db_.Fail(sql);
        return n;
    }
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_.Get(), sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            db_.Fail(sql);
        return stmt;
    }

    RawDb db_;
};

void BM_Ours(benchmark::State& state)
{
    ImportSetup& setup = Setup();
    int inserted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.FreshCopy();
        auto bank = OpenBank(setup.work);
        // As in the window, which has its search's columns of the bank made
        // (a fresh copy is another file to the cache, so it is made anew).
        if (!LoadColumns(*bank, ColumnCacheDir(), 0))
            state.SkipWithError("no column cache");
        state.ResumeTiming();
        const ImportStepResult r = setup.preview.SavePreview(*bank);
        state.PauseTiming();
        if (!r.ok())
            state.SkipWithError(r.message.c_str());
        inserted = setup.preview.Summary().inserted;
        bank.reset();
        state.ResumeTiming();
    }
    state.counters["inserted"] = inserted;
}

// The window's first search after a save, against the same search again
// (warm): the search holds the bank's columns from before the save, finds the
// rows added in the delta the save left beside the cache and searches both.
// Each iteration saves into a fresh copy outside the timing. The third side
// (other) is the control: the same save into another copy of the bank, so
// that the search meets its bank unchanged after the same work was done.
enum class AfterImport { First, Warm, Other };

void BM_SearchAfterImport(benchmark::State& state, std::string keyword, SearchMode mode, AfterImport side)
{
    ImportSetup& setup = Setup();
    size_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.FreshCopy();
        auto bank = OpenBank(setup.work);
        auto search = std::make_unique<KeywordSearch>(*bank);
        search->UseColumns(LoadColumns(*bank, ColumnCacheDir(), 0), {}, ColumnCacheDir());
        search->Run(keyword, mode);  // the cache's pages read once, as a window that searched before
        if (side == AfterImport::Other) {
            setup.FreshCopy(setup.other);
            auto other = OpenBank(setup.other);
            if (!setup.preview.SavePreview(*other).ok())
                state.SkipWithError("the save failed");
        } else if (!setup.preview.SavePreview(*bank).ok()) {
            state.SkipWithError("the save failed");
        }
        if (side == AfterImport::Warm)
            search->Run(keyword, mode);
        state.ResumeTiming();
        search->Run(keyword, mode);
        state.PauseTiming();
        const size_t expectedDelta = side == AfterImport::Other ? 0 : kNewQuestions;
        if (!search->HasColumns() || search->Columns()->DeltaRows() != expectedDelta)
            state.SkipWithError("the delta was not used");
        hits = search->Hits().size();
        // Closed outside the timing (unmapping the cache takes longer than a search).
        search.reset();
        bank.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(hits);
}

void RunRaw(benchmark::State& state, bool likeScan)
{
    ImportSetup& setup = Setup();
    // The binding that the GBK-aware like() calls through is loaded by OpenBank.
    OpenBank(setup.base);
    int inserted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.FreshCopy();
        auto bank = std::make_unique<RawBank>(setup.work);
        state.ResumeTiming();
        inserted = bank->Save(setup.preview.Rows(), likeScan);
        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }
    state.counters["inserted"] = inserted;
}

void BM_Raw(benchmark::State& state) { RunRaw(state, false); }

void BM_OldScan(benchmark::State& state) { RunRaw(state, true); }

// The console report, then ours / raw in CPU time (steady on a busy machine)
// and in real time (which also holds the commit's wait for the disk).
class RatioReporter : public TimesReporter {
    void PrintRatios() override
    {
        PrintImportRatios();
        PrintSearchRatios();
    }
    void PrintImportRatios()
    {
        const Times* raw = Find("import/raw");
        if (!raw)
            return;
        for (const char* side : {"import/ours", "import/old-scan"})
            if (const Times* t = Find(side))
                std::printf("\nsaving %zu new questions into %zu, %s / raw: %.2f in CPU time, %.2f in real time",
                            kNewQuestions, kBankSize, side + 7, t->cpu / raw->cpu, t->real / raw->real);
        std::printf("\n");
    }
    void PrintSearchRatios()
    {
        for (const char* name : {"common", "rare", "miss", "initials"}) {
            const Times* first = Find(std::string("search-after-import/first/") + name);
            const Times* warm = Find(std::string("search-after-import/warm/") + name);
            const Times* other = Find(std::string("search-after-import/after-other-save/") + name);
            if (first && warm)
                std::printf("first search after %zu new questions in %zu, %s: %.3f ms real, %.2f x warm (CPU %.2f x)\n",
                            kNewQuestions, kBankSize, name, first->real / 1e3, first->real / warm->real,
                            first->cpu / warm->cpu);
            if (first && other)
                std::printf("  the same after a save into another bank: %.3f ms real, first / that %.2f (CPU %.2f)\n",
                            other->real / 1e3, first->real / other->real, first->cpu / other->cpu);
        }
    }
};

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    using namespace ql::bench;
    benchmark::RegisterBenchmark("import/ours", BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("import/raw", BM_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
    // Minutes for one save; --benchmark_filter='ours|raw' leaves it out.
    benchmark::RegisterBenchmark("import/old-scan", BM_OldScan)->Unit(benchmark::kMillisecond)->Iterations(1);
    const std::pair<const char*, std::pair<std::string, ql::SearchMode>> searches[] = {
        {"common", {SyntheticBank::CommonKeyword(), ql::SearchByChinese}},
        {"rare", {SyntheticBank::PoemKeyword(), ql::SearchByChinese}},
        {"miss", {SyntheticBank::MissingKeyword(), ql::SearchByChinese}},
        {"initials", {SyntheticBank::CommonInitials(), ql::SearchByInitials}},
    };
    for (const auto& [name, search] : searches)
        for (const auto& [side, sideName] :
             {std::pair{AfterImport::First, "first/"}, std::pair{AfterImport::Warm, "warm/"},
              std::pair{AfterImport::Other, "after-other-save/"}})
            benchmark::RegisterBenchmark((std::string("search-after-import/") + sideName + name).c_str(),
                                         BM_SearchAfterImport, search.first, search.second, side)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(static_cast<benchmark::IterationCount>(kSearchIterations));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
