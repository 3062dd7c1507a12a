#pragma once
// The console report of every benchmark, keeping each one's mean real time
// per iteration for the ratios a benchmark program prints at its end.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                // "BM_Load/min_time:2.000" and "BM_Load/real_time" are kept as "BM_Load".
                const std::string& name = run.run_name.function_name;
                times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of benchmark a over that of b; 0, with a note, when either did not run.
    double Ratio(const char* a, const char* b) {
        const double x = times[a], y = times[b];
        if (x == 0 || y == 0) std::printf("(no time for %s or %s)\n", a, b);
        return y > 0 ? x / y : 0.0;
    }
    // Mean real time per iteration by benchmark function name.
    std::map<std::string, double> times;
};
