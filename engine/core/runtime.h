#pragma once
// The engine's process-wide state for one run: stage, settings, files, trace. A desktop run,
// a headless run and every test make one Runtime; its destructor tears the run down (scenes
// destroyed, settings committed and closed) so the next test starts clean.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

struct RuntimeOptions {
    std::string contentRoot;  // "" = none
    std::string dataDir;      // writable folder; "" = a fresh temporary folder, removed at the end
    Size frameSize{640, 960};
    bool openSettings = true;  // open the settings database in the writable folder
    bool quietLog = true;      // keep stderr quiet (the trace still records every line)
};

class Runtime {
public:
    explicit Runtime(const RuntimeOptions& opts = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* current();
    const RuntimeOptions& options() const { return opts_; }
    const std::string& dataDir() const { return dataDir_; }

    // Runs frames of the animation interval until `seconds` of game time have passed (virtual clock),
    // also through the frozen frames of an activity shown over the game; stops at a plain freeze.
    void advance(double seconds);
    void frames(int n);

    // Functions run when the runtime shuts down, last registered first (singletons of other modules).
    void atShutdown(std::function<void()> fn) { shutdown_.push_back(std::move(fn)); }

private:
    RuntimeOptions opts_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    std::vector<std::function<void()>> shutdown_;
};

}  // namespace engine
