// Stored settings on a real file: the cost of a frame's writes and its end-of-frame commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"

namespace {

struct TempStore {
    std::string dir;
    engine::Settings store;

    TempStore() {
        engine::setLogToStderr(false);
        char tmpl[] = "/tmp/qb-bench-settings-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        store.open(dir + "/settings.db");
    }
    ~TempStore() {
        store.close();
        std::error_code ec;
        if (dir != "/tmp") std::filesystem::remove_all(dir, ec);
    }
};

// One frame with `writes` writes, half writeInt and half writeString, then commit().
void BM_FrameOfWritesThenCommit(benchmark::State& state) {
    TempStore t;
    const int writes = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    for (int i = 0; i < writes; ++i) keys.push_back("key" + std::to_string(i));
    const std::string value = "Quillonbergstead chapter 3, page 12";
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < writes; ++i) {
            if (i % 2)
                t.store.writeString(keys[i].c_str(), value);
            else
                t.store.writeInt(keys[i].c_str(), frame + i);
        }
        t.store.commit();
        state.PauseTiming();
        engine::Trace::get().clear();  // the trace would otherwise grow with every write
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(BM_FrameOfWritesThenCommit)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A read of a stored key (what the game does when a screen opens).
void BM_Read(benchmark::State& state) {
    TempStore t;
    t.store.writeInt("coins", 42);
    t.store.commit();
    for (auto _ : state) benchmark::DoNotOptimize(t.store.readInt("coins"));
}
BENCHMARK(BM_Read);

}  // namespace

BENCHMARK_MAIN();
