// SPDX-License-Identifier: GPL-3.0-or-later
// The keyword search on synthetic banks of 10k, 100k and 1M questions, three
// ways side by side on the same bank file and the same SQL text:
//   ours         KeywordSearch::Run on a bank opened with OpenBank
//   raw-gbk      the engine's C API directly, with the same GBK-aware like(),
//                reading and deciphering the rows into the same list
//   raw-builtin  as raw-gbk, but with the engine's own like()
// At the end: ours / raw-gbk (the cost of our layers) and raw-gbk /
// raw-builtin (the cost of the GBK-aware like()), as ratios of CPU time: the
// work is single-threaded and reads a cached file, so CPU time is its
// latency, and unlike wall time it does not grow when other programs share
// the machine.
#include "bench/RawDb.h"
#include "bench/SyntheticBank.h"
#include "bench/TimesReporter.h"
#include "questionbank/BankDatabase.h"
#include "questionbank/ColumnCache.h"
#include "questionbank/KeywordSearch.h"
#include "questionbank/encrypt.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql::bench {
namespace {

// The bank sizes: QL_SEARCH_SIZES (say "1000000,4000000"), else 10k, 100k and 1M.
const std::vector<size_t>& BankSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> out;
        const char* env = std::getenv("QL_SEARCH_SIZES");
        for (const char* p = env; p && *p;) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(p, &end, 10);
            if (end == p)
                break;
            out.push_back(static_cast<size_t>(n));
            p = *end == ',' ? end + 1 : end;
        }
        if (out.empty())
            out = {10000, 100000, 1000000};
        return out;
    }();
    return sizes;
}

struct SearchCase {
    const char* name;
    SearchMode mode;
    std::string keyword;
};

const std::vector<SearchCase>& SearchCases()
{
    static const std::vector<SearchCase> cases = {
        {"zh-common", 0, SyntheticBank::CommonKeyword()},
        {"zh-poem", 0, SyntheticBank::PoemKeyword()},
        {"zh-miss", 0, SyntheticBank::MissingKeyword()},
        {"initials-common", 1, SyntheticBank::CommonInitials()},
        {"initials-miss", 1, SyntheticBank::MissingInitials()},
        // First keystrokes: one character, one initial.
        {"zh-first", 0, SyntheticBank::PoemKeyword().substr(0, 2)},
        {"zh-first-miss", 0, SyntheticBank::MissingKeyword().substr(0, 2)},
        {"initials-first", 1, SyntheticBank::CommonInitials().substr(0, 1)},
        // Wildcards alone, which no index narrows: texts of 40 characters or more.
        {"wildcards", 0, std::string(40, '_')},
    };
    return cases;
}

class RawConnection {
public:
    RawConnection(const std::string& path, bool gbkLike) : db_(path, SQLITE_OPEN_READONLY, gbkLike) { }

    // The reference search: the same rows into the same list as KeywordSearch.
    std::vector<SearchHit> Search(const std::string& sql) const
    {
        std::vector<SearchHit> hits;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_.Get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            db_.Fail(sql);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            SearchHit hit;
            hit.recNo = static_cast<int>(hits.size()) + 1;
            hit.question.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            const std::string cipher(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                     static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            hit.answer = Decrypt(cipher, AnswerKey);
            hit.item = std::to_string(hit.recNo) + ")" + hit.question;
            hits.push_back(std::move(hit));
        }
        sqlite3_finalize(stmt);
        return hits;
    }

private:
    RawDb db_;
};

// The three connections to one bank, opened on first use and kept, as the
// tool keeps its one connection.
struct BankConnections {
    std::unique_ptr<TMkSqlite> ours;
    std::shared_ptr<const CachedColumns> columns;
    std::unique_ptr<RawConnection> rawGbk;
    std::unique_ptr<RawConnection> rawBuiltin;
};

BankConnections& Bank(size_t size)
{
    static std::map<size_t, BankConnections> banks;
    BankConnections& b = banks[size];
    if (!b.ours) {
        const std::string path = SyntheticBank::Cached(size);
        b.ours = OpenBank(path);  // also loads the binding the raw side's like() calls through
        // The column cache of the bank, in a directory of the benchmark's own.
        const std::string cacheDir = std::filesystem::temp_directory_path() / "ql-search-bench-cache";
        b.columns = LoadColumns(*b.ours, cacheDir, 0);
        b.rawGbk = std::make_unique<RawConnection>(path, true);
        b.rawBuiltin = std::make_unique<RawConnection>(path, false);
        // One pass of every search on each connection first, so that no side
        // pays for reading the file into the page cache.
        KeywordSearch warmUp(*b.ours);
        for (const SearchCase& c : SearchCases()) {
            const std::string sql = BuildSearchSql(c.mode, PrepareKeyword(c.keyword));
            warmUp.Run(c.keyword, c.mode);
            b.rawGbk->Search(sql);
            b.rawBuiltin->Search(sql);
        }
    }
    return b;
}

void BM_Ours(benchmark::State& state, size_t size, const SearchCase& c)
{
    KeywordSearch search(*Bank(size).ours);
    for (auto _ : state) {
        const SearchOutcome outcome = search.Run(c.keyword, c.mode);
        if (outcome.failure != SearchOutcome::Failure::None)
            state.SkipWithError(outcome.errorMessage.c_str());
        benchmark::DoNotOptimize(search.Hits().data());
    }
    state.counters["rows"] = static_cast<double>(search.Hits().size());
}

// KeywordSearch::Run over the bank's column cache, rows read by rowid.
void BM_Columns(benchmark::State& state, size_t size, const SearchCase& c)
{
    BankConnections& bank = Bank(size);
    KeywordSearch search(*bank.ours);
    search.UseColumns(bank.columns);
    for (auto _ : state) {
        const SearchOutcome outcome = search.Run(c.keyword, c.mode);
        if (outcome.failure != SearchOutcome::Failure::None || !search.HasColumns())
            state.SkipWithError("the columns were not used");
        benchmark::DoNotOptimize(search.Hits().data());
    }
    state.counters["rows"] = static_cast<double>(search.Hits().size());
}

void BM_Raw(benchmark::State& state, size_t size, const SearchCase& c, bool gbkLike)
{
    const BankConnections& bank = Bank(size);
    const RawConnection& db = gbkLike ? *bank.rawGbk : *bank.rawBuiltin;
    const std::string sql = BuildSearchSql(c.mode, PrepareKeyword(c.keyword));
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<SearchHit> hits = db.Search(sql);
        rows = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The console report, then the ratios of each search and bank size.
class RatioReporter : public TimesReporter {
    void PrintRatios() override
    {
        std::printf("\n%-26s %16s %22s %18s\n", "search/bank size", "ours / raw-gbk", "raw-gbk / raw-builtin",
                    "columns / ours");
        for (size_t size : BankSizes())
            for (const SearchCase& c : SearchCases()) {
                const std::string key = std::string(c.name) + "/" + std::to_string(size);
                const double ours = Time("ours/" + key), gbk = Time("raw-gbk/" + key),
                             builtin = Time("raw-builtin/" + key), columns = Time("columns/" + key);
                if (gbk <= 0 && columns <= 0)
                    continue;
                std::printf("%-26s %16s %22s %18s\n", key.c_str(), Ratio(ours, gbk).c_str(),
                            Ratio(gbk, builtin).c_str(), Ratio(columns, ours).c_str());
            }
    }

    double Time(const std::string& name) const
    {
        const Times* t = Find("search/" + name);
        return t ? t->cpu : 0;
    }
    static std::string Ratio(double a, double b)
    {
        if (a <= 0 || b <= 0)
            return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", a / b);
        return text;
    }
};

void RegisterAll()
{
    for (size_t size : BankSizes())
        for (const SearchCase& c : SearchCases()) {
            const std::string key = std::string(c.name) + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("search/ours/" + key).c_str(), BM_Ours, size, c)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("search/columns/" + key).c_str(), BM_Columns, size, c)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("search/raw-gbk/" + key).c_str(), BM_Raw, size, c, true)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("search/raw-builtin/" + key).c_str(), BM_Raw, size, c, false)
                ->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ql::bench::RegisterAll();
    ql::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
