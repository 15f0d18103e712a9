#pragma once
// Each benchmark's figure set against its goal. A benchmark registered with `withGoal` gets a line
// after the table: its median over 10 repetitions, their range, and whether it meets the goal. A
// pair registered with `pairedGoal` is measured interleaved: one benchmark runs both sides in turn,
// iteration by iteration (first one side, then the other, then the other way round), so that the
// machine's drift (other builds starting and stopping) falls on both sides alike; its line gives
// the median of the ten repetitions' ratios and their range. QB_BENCH_MAIN() replaces
// BENCHMARK_MAIN() in files that state goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchgoal {

struct Limit {
    std::string name;  // benchmark name as reported
    double atMost;     // in the benchmark's time unit
    std::string what;
};
struct Paired {
    std::string name, side, baseline;
    double atMost;  // 0: measured, no goal
    std::string what;
};

inline std::vector<Limit>& limits() {
    static std::vector<Limit> v;
    return v;
}
inline std::vector<Paired>& paired() {
    static std::vector<Paired> v;
    return v;
}

// Registers a benchmark (milliseconds, 10 repetitions) whose median must be at most `atMostMs`.
template <class Fn>
benchmark::internal::Benchmark* withGoal(const char* name, Fn fn, double atMostMs, const char* what) {
    limits().push_back({name, atMostMs, what});
    return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Repetitions(10);
}

// Registers a benchmark (milliseconds, 10 repetitions) with no goal of its own.
template <class Fn>
benchmark::internal::Benchmark* measured(const char* name, Fn fn) {
    return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Repetitions(10);
}

// The two sides of a paired benchmark: each draws (or does) one unit of its work.
struct Sides {
    std::function<void()> side, baseline;
};

// Registers `name`: `make` builds both sides once per repetition; every iteration times one unit of
// each, alternating which goes first. The repetition's figures are the sides' mean times and their
// ratio; the goal is on the median ratio (`atMost` 0: measured only).
template <class Make>
benchmark::internal::Benchmark* pairedGoal(const char* name, const char* side, const char* baseline, Make make,
                                           double atMost, const char* what) {
    paired().push_back({name, side, baseline, atMost, what});
    auto run = [make](benchmark::State& state) {
        Sides s = make();
        using Clock = std::chrono::steady_clock;
        double a = 0, b = 0;
        bool aFirst = true;
        for (auto _ : state) {
            std::function<void()>& first = aFirst ? s.side : s.baseline;
            std::function<void()>& second = aFirst ? s.baseline : s.side;
            auto t0 = Clock::now();
            first();
            auto t1 = Clock::now();
            second();
            auto t2 = Clock::now();
            double x = std::chrono::duration<double, std::milli>(t1 - t0).count();
            double y = std::chrono::duration<double, std::milli>(t2 - t1).count();
            (aFirst ? a : b) += x;
            (aFirst ? b : a) += y;
            aFirst = !aFirst;
        }
        double n = double(state.iterations());
        state.counters["side_ms"] = a / n;
        state.counters["base_ms"] = b / n;
        state.counters["ratio"] = b > 0 ? a / b : 0;
    };
    return benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(10);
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

// The median of a list of figures, and its range.
struct Spread {
    double median = 0, low = 0, high = 0;
};
inline Spread spreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    s.low = v.front();
    s.high = v.back();
    return s;
}

// The console table (the aggregates of repeated benchmarks), then one line per goal.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration) {
                Figures& f = figures_[name];
                f.unit = unitName(r.time_unit);
                f.time.push_back(r.GetAdjustedRealTime());
                for (const char* c : {"side_ms", "base_ms", "ratio"})
                    if (auto it = r.counters.find(c); it != r.counters.end()) f.counter[c].push_back(it->second);
            }
            if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) shown.push_back(r);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nGoals (median of the repetitions, their range in brackets):\n");
        for (const Limit& l : limits()) {
            auto it = figures_.find(l.name);
            if (it == figures_.end()) continue;
            Spread s = spreadOf(it->second.time);
            const char* u = it->second.unit;
            std::printf("  %-10s %s: %.2f %s (%.2f to %.2f), goal <= %.2f %s (%s)\n",
                        s.median <= l.atMost ? "met" : "NOT MET", l.what.c_str(), s.median, u, s.low, s.high,
                        l.atMost, u, l.name.c_str());
        }
        for (const Paired& p : paired()) {
            auto it = figures_.find(p.name);
            if (it == figures_.end()) continue;
            Spread q = spreadOf(it->second.counter["ratio"]);
            Spread a = spreadOf(it->second.counter["side_ms"]), b = spreadOf(it->second.counter["base_ms"]);
            const char* verdict = p.atMost <= 0 ? "measured" : q.median <= p.atMost ? "met" : "NOT MET";
            std::printf("  %-10s %s: %.2fx (%.2f to %.2fx; %s %.2f ms / %s %.2f ms, interleaved)", verdict,
                        p.what.c_str(), q.median, q.low, q.high, p.side.c_str(), a.median, p.baseline.c_str(),
                        b.median);
            if (p.atMost > 0) std::printf(", goal <= %.2fx", p.atMost);
            std::printf(" (%s)\n", p.name.c_str());
        }
    }

private:
    struct Figures {
        const char* unit = "ms";
        std::vector<double> time;
        std::map<std::string, std::vector<double>> counter;
    };
    std::map<std::string, Figures> figures_;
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
