// SPDX-License-Identifier: GPL-3.0-or-later
// TextToSpell on 1 MiB of real Chinese text, beside a bare loop that walks the
// same bytes and looks up every pair in SyllableIndex. Each run reports
// characters per second; at the end every other run is given as a ratio of
// the bare loop's rate.
#include "data/tools/FortuneText.h"
#include "pinyin/IMCode.h"
#include "platform/GbkChar.h"
#include "platform/GbkCodec.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <iconv.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextBytes = 1 << 20;

// The classical poems of fortunes-zh.
std::string ReadFortunes() { return ql::data::ReadFortuneText("tang300") + ql::data::ReadFortuneText("song100"); }

// 1 MiB of GBK text, repeated if the fortunes are shorter, cut at a character boundary.
const std::string& SampleText()
{
    static const std::string text = [] {
        const std::string gbk = ql::Utf8ToGbk(ReadFortunes());
        if (gbk.empty())
            return std::string();
        std::string sample;
        while (sample.size() < kTextBytes)
            sample += gbk;
        sample.resize(ql::GbkWholeCharPrefix(sample, kTextBytes));
        return sample;
    }();
    return text;
}

std::int64_t CountCharacters(const std::string& gbk)
{
    std::int64_t count = 0;
    for (std::size_t i = 0; i < gbk.size(); ++count)
        i += ql::GbkCharLength(gbk, i);
    return count;
}

bool PrepareText(benchmark::State& state, const std::string& text)
{
    if (text.empty()) {
        state.SkipWithError("no fortunes-zh text found (install fortunes-zh)");
        return false;
    }
    return true;
}

void ReportRate(benchmark::State& state, const std::string& text)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(CountCharacters(text)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The reference: the same walk over the bytes, one SyllableIndex lookup per pair, nothing written.
void BM_BareLookup(benchmark::State& state)
{
    const std::string& text = SampleText();
    if (!PrepareText(state, text))
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (auto _ : state) {
        unsigned sum = 0;
        std::size_t i = 0;
        while (i + 1 < n) {
            if (s[i] >= 0x81 && s[i + 1] >= 0x40) {
                sum += ql::SyllableIndex[ql::SyllableIndexPosition(s[i], s[i + 1])];
                i += 2;
            } else {
                sum += s[i];
                ++i;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    ReportRate(state, text);
}

// A second reference: the same walk writing each hanzi's initial into a buffer
// made beforehand, with none of TextToSpell's rules (punctuation, symbol rows,
// options, MaxLength); it shows what writing the output costs by itself.
void BM_BareInitials(benchmark::State& state)
{
    const std::string& text = SampleText();
    if (!PrepareText(state, text))
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::vector<char> buffer(n);
    for (auto _ : state) {
        char* out = buffer.data();
        std::size_t i = 0;
        while (i + 1 < n) {
            if (s[i] >= 0x81 && s[i + 1] >= 0x40) {
                const unsigned number = ql::SyllableIndex[ql::SyllableIndexPosition(s[i], s[i + 1])];
                if (number != 0)
                    *out++ = static_cast<char>(ql::SyllableTable[number - 1][0] & 0xDF);
                i += 2;
            } else {
                *out++ = static_cast<char>(s[i]);
                ++i;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    ReportRate(state, text);
}

void BM_TextToSpell(benchmark::State& state, int options)
{
    const std::string& text = SampleText();
    if (!PrepareText(state, text))
        return;
    std::size_t length = 0;
    for (auto _ : state) {
        const std::string spell = ql::TextToSpell(text, options, INT_MAX);
        length = spell.size();
        benchmark::DoNotOptimize(spell.data());
    }
    ReportRate(state, text);
    state.counters["spell_bytes"] = static_cast<double>(length);
}

// The GBK <-> UTF-8 conversion at the edges (qlq spell reads UTF-8, the
// import reads UTF-8 files), beside its reference: one iconv call into an
// output buffer made large enough beforehand, the least iconv can do.
void BM_Convert(benchmark::State& state, bool toUtf8)
{
    const std::string& gbk = SampleText();
    if (!PrepareText(state, gbk))
        return;
    static const std::string utf8 = ql::GbkToUtf8(gbk);
    const std::string& in = toUtf8 ? gbk : utf8;
    for (auto _ : state) {
        const std::string out = toUtf8 ? ql::GbkToUtf8(in) : ql::Utf8ToGbk(in);
        benchmark::DoNotOptimize(out.data());
    }
    ReportRate(state, gbk);
}

void BM_IconvOneCall(benchmark::State& state, bool toUtf8)
{
    const std::string& gbk = SampleText();
    if (!PrepareText(state, gbk))
        return;
    static const std::string utf8 = ql::GbkToUtf8(gbk);
    const std::string& in = toUtf8 ? gbk : utf8;
    iconv_t cd = ::iconv_open(toUtf8 ? "UTF-8" : "GBK", toUtf8 ? "GBK" : "UTF-8");
    std::vector<char> buffer(in.size() * 2);
    for (auto _ : state) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    ::iconv_close(cd);
    ReportRate(state, gbk);
}

BENCHMARK(BM_BareLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareInitials)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextToSpell, initials, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextToSpell, full, ql::FullSpell)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, gbk_to_utf8, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconvOneCall, gbk_to_utf8, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, utf8_to_gbk, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IconvOneCall, utf8_to_gbk, false)->Unit(benchmark::kMicrosecond);

// The console report, followed by each spell run's rate as a share of the bare loop's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("chars/s");
            if (run.error_occurred || rate == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                rates_[run.run_name.function_name + "/" + run.run_name.args] = rate->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto bare = rates_.find("BM_BareLookup/");
        const bool haveBare = bare != rates_.end() && bare->second > 0;
        for (const auto& [name, rate] : rates_) {
            if (haveBare && (name.rfind("BM_TextToSpell", 0) == 0 || name.rfind("BM_BareInitials", 0) == 0))
                std::printf("%-32s %.2f of the bare lookup loop\n", name.c_str(), rate / bare->second);
            // A conversion against one iconv call on the same text.
            if (name.rfind("BM_Convert/", 0) == 0) {
                const auto reference = rates_.find("BM_IconvOneCall/" + name.substr(11));
                if (reference != rates_.end() && reference->second > 0)
                    std::printf("%-32s %.2f of one iconv call\n", name.c_str(), rate / reference->second);
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
