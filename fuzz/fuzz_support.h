#pragma once
// What every fuzz target shares: one quiet run of the engine for the whole process (a fresh data
// folder, a running empty scene) and the input written to a file, for the loaders that read files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/files.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"

namespace fuzzing {

inline engine::Runtime& run() {
    static engine::Runtime* rt = [] {
        engine::RuntimeOptions o;
        o.quietLog = true;
        auto* r = new engine::Runtime(o);
        engine::Stage::instance()->startWith(engine::Scene::create());
        engine::Stage::instance()->step();
        return r;
    }();
    return *rt;
}

// A node kept for the whole process, as the owner of reply handlers.
inline engine::Node* keptNode() {
    static engine::Node* node = [] {
        auto* n = engine::Node::create();
        n->retain();
        return n;
    }();
    return node;
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as a file in the run's data folder; its full path. Each input's file has a time of
// its own, so a loader that keeps what it parsed by file time reads every input afresh.
inline std::string asFile(const uint8_t* data, size_t size, const char* name) {
    static long serial = 0;
    std::string path = engine::Files::instance()->dataFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::error_code ec;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type(std::chrono::seconds(1000000000 + ++serial)), ec);
    return path;
}

// Ends the input's work: a frame for what it queued, then the journal and the caches emptied, so
// one input never leaves state for the next.
void settle();

}  // namespace fuzzing
