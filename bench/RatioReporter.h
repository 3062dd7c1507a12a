#pragma once
// The console report of every benchmark, keeping each one's real time per
// iteration (the median of the repetitions when the run repeats them, as
// scripts/run-bench.sh does) for the ratios a benchmark program prints at its
// end, each with its goal and whether this run met it.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // "BM_Load/min_time:2.000" and "BM_Load/real_time" are kept as "BM_Load".
            const std::string& name = run.run_name.function_name;
            const std::string key = name.substr(0, name.find('/'));
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && !(run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.count(key)))
                continue;
            times[key] = run.GetAdjustedRealTime();
            if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end())
                pairedRatios[key] = ratio->second.value;
            if (median) medians.insert(key);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of benchmark a over that of b; 0, with a note, when either did not run.
    double Ratio(const char* a, const char* b) {
        const double x = times[a], y = times[b];
        if (x == 0 || y == 0) std::printf("(no time for %s or %s)\n", a, b);
        return y > 0 ? x / y : 0.0;
    }
    // The "ratio" counter of a benchmark that measures pairs (MeasurePairs);
    // 0, with a note, when it did not run.
    double PairedRatio(const char* name) {
        const double x = pairedRatios[name];
        if (x == 0) std::printf("(no ratio from %s)\n", name);
        return x;
    }
    // Real time per iteration by benchmark function name.
    std::map<std::string, double> times;
    std::map<std::string, double> pairedRatios;

private:
    std::set<std::string> medians;
};

// Runs Reference and then Measured in each iteration, each returning the
// nanoseconds of its part that counts, and sets the counter "ratio" to the
// median over the iterations of Measured's time over Reference's. Both sides
// of each ratio run moments apart on the same processor: the processors of a
// shared machine can differ by half in speed, and a benchmark's thread can
// move between them from one benchmark to the next. Each side runs twice and
// its second run counts, so that it is timed in the state its own run leaves
// (memory the allocator holds, caches), as in a benchmark of it alone.
template <class Reference, class Measured>
void MeasurePairs(benchmark::State& state, Reference&& reference, Measured&& measured) {
    std::vector<double> ratios;
    for (auto _ : state) {
        reference();
        const double base = double(reference());
        measured();
        const double time = double(measured());
        ratios.push_back(base > 0 ? time / base : 0.0);
    }
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

// The nanoseconds Part takes.
template <class Part> int64_t TimeNs(Part&& part) {
    const auto start = std::chrono::steady_clock::now();
    part();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// A benchmark with manual time: Part runs once per iteration and returns the
// nanoseconds of its part that counts (set-up and clean-up around it untimed).
template <class Part> void TimeIterations(benchmark::State& state, Part&& part) {
    for (auto _ : state)
        state.SetIterationTime(double(part()) / 1e9);
}

enum class Goal { AtMost, AtLeast };

// Prints "<what>: <value> (goal at most <goal>: met)" or "... NOT met"; a
// value of 0 or less means the ratio was not measured (a benchmark filtered
// out or failed). Returns whether the goal was met.
inline bool PrintGoal(const char* what, double value, Goal goal, double bound, const char* format = "%.2f") {
    const char* relation = goal == Goal::AtMost ? "at most" : "at least";
    char number[32], boundText[32];
    std::snprintf(boundText, sizeof boundText, format, bound);
    if (!(value > 0)) {
        std::printf("%s: not measured (goal %s %s)\n", what, relation, boundText);
        return false;
    }
    std::snprintf(number, sizeof number, format, value);
    const bool met = goal == Goal::AtMost ? value <= bound : value >= bound;
    std::printf("%s: %s (goal %s %s: %s)\n", what, number, relation, boundText, met ? "met" : "NOT met");
    return met;
}

// A ratio printed for information, without a goal.
inline void PrintInfo(const char* what, double value, const char* format = "%.2f") {
    char number[32];
    std::snprintf(number, sizeof number, format, value);
    std::printf("%s: %s (no goal)\n", what, value > 0 ? number : "not measured");
}
