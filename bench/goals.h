#pragma once
// Each benchmark's figure set against its goal. A benchmark registered with `withGoal` (or a pair
// with `ratioGoal`) gets a line after the table: its median over 10 repetitions and whether it
// meets the goal. QB_BENCH_MAIN() replaces BENCHMARK_MAIN() in files that state goals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchgoal {

struct Limit {
    std::string name;  // benchmark name as reported
    double atMost;     // in the benchmark's time unit
    std::string what;
};
struct Ratio {
    std::string name, baseline;
    double atMost;
    std::string what;
};

inline std::vector<Limit>& limits() {
    static std::vector<Limit> v;
    return v;
}
inline std::vector<Ratio>& ratios() {
    static std::vector<Ratio> v;
    return v;
}

// Registers a benchmark (milliseconds, 10 repetitions) whose median must be at most `atMostMs`.
template <class Fn>
benchmark::internal::Benchmark* withGoal(const char* name, Fn fn, double atMostMs, const char* what) {
    limits().push_back({name, atMostMs, what});
    return benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
}

// Registers a benchmark (milliseconds, 10 repetitions) with no goal of its own.
template <class Fn>
benchmark::internal::Benchmark* measured(const char* name, Fn fn) {
    return benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
}

// The median of `name` must be at most `atMost` times the median of `baseline`.
inline bool ratioGoal(const char* name, const char* baseline, double atMost, const char* what) {
    ratios().push_back({name, baseline, atMost, what});
    return true;
}

inline const char* unitName(benchmark::TimeUnit u) {
    switch (u) {
        case benchmark::kNanosecond:
            return "ns";
        case benchmark::kMicrosecond:
            return "us";
        case benchmark::kMillisecond:
            return "ms";
        default:
            return "s";
    }
}

// The console table, then one line per goal.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                medians_[r.run_name.function_name] = {r.GetAdjustedRealTime(), unitName(r.time_unit)};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nGoals (median real time):\n");
        for (const Limit& l : limits()) {
            auto it = medians_.find(l.name);
            if (it == medians_.end()) continue;
            std::printf("  %-10s %s: %.2f %s, goal <= %.2f %s (%s)\n",
                        it->second.value <= l.atMost ? "met" : "NOT MET", l.what.c_str(), it->second.value,
                        it->second.unit, l.atMost, it->second.unit, l.name.c_str());
        }
        for (const Ratio& q : ratios()) {
            auto a = medians_.find(q.name), b = medians_.find(q.baseline);
            if (a == medians_.end() || b == medians_.end() || b->second.value <= 0) continue;
            double x = a->second.value / b->second.value;
            std::printf("  %-10s %s: %.2fx (%.2f / %.2f %s), goal <= %.2fx (%s / %s)\n",
                        x <= q.atMost ? "met" : "NOT MET", q.what.c_str(), x, a->second.value,
                        b->second.value, a->second.unit, q.atMost, q.name.c_str(), q.baseline.c_str());
        }
    }

private:
    struct Figure {
        double value;
        const char* unit;
    };
    std::map<std::string, Figure> medians_;
};

}  // namespace benchgoal

#define QB_BENCH_MAIN()                                                   \
    int main(int argc, char** argv) {                                     \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchgoal::Reporter reporter;                                     \
        benchmark::RunSpecifiedBenchmarks(&reporter);                     \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
