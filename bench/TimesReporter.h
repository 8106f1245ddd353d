// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ql::bench {

// The console report, then the ratios a program prints from the times it kept:
// each benchmark's CPU and real time (in its own unit) by name, of its single
// run or of the median when it repeats.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double cpu = 0, real = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                times_[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        PrintRatios();
    }

protected:
    virtual void PrintRatios() = 0;
    // The times of a benchmark, or null where it did not run.
    const Times* Find(const std::string& name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Times> times_;
};

}  // namespace ql::bench
