// Frame pacing of the desktop window loop: the frames a window presents in 10 s of real time while
// it shows the real-size screen of the benchmark content set, after a second of warm-up (goal:
// 300 +- 1 at 30 frames a second).
// Needs a display; where there is none, run it under a virtual X server:
//   xvfb-run -a build/bench_window
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/stage.h"
#include "engine/media/canvas.h"
#include "engine/platform/application.h"
#include "engine/platform/host.h"
#include "engine/scenefile/scenefile.h"

namespace {

struct ScreenApp : engine::Application {
    bool onLaunched() override {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::SceneFile::loadNode("bench/screen.csb"));
        engine::Stage::instance()->startWith(scene);
        return true;
    }
};

}  // namespace

int main() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("bench_window: no display; run it as: xvfb-run -a %s\n", "build/bench_window");
        return 0;
    }
    const double seconds = 10;
    engine::LaunchOptions o;
    o.contentDir = QB_BENCH_CONTENT_DIR;
    o.quietLog = true;
    engine::Host host(o);
    if (!host.launch(new ScreenApp) || !host.window()) {  // the host owns the application
        std::printf("bench_window: no window could be made\n");
        return 1;
    }
    engine::Stage* stage = engine::Stage::instance();
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 first = 0, lastAt = 0;
    unsigned long presents = 0, warmUp = 30;  // the first second (start-up, first uploads) is not counted
    double longest = 0;
    // Runs after the host's own hook, so after the frame was presented.
    stage->addFrameHook([&] {
        Uint64 now = SDL_GetPerformanceCounter();
        if (warmUp > 0) {
            // The count starts half a frame after the last warm-up frame, between two presents.
            if (--warmUp == 0) first = now + Uint64(freq / 60);
            return;
        }
        if (now < first) return;
        if (double(now - first) / freq >= seconds) {
            stage->end(0);
            return;
        }
        if (lastAt) longest = std::max(longest, double(now - lastAt) / freq);
        lastAt = now;
        ++presents;
    });
    host.runWindowLoop();
    bool met = presents >= 299 && presents <= 301;
    std::printf("window presents in %.0f s: %lu (%.2f a second, longest gap %.1f ms)\n", seconds, presents,
                double(presents) / seconds, longest * 1000);
    std::printf("  %-10s window frame pacing: %lu presents, goal 300 +- 1\n", met ? "met" : "NOT MET",
                presents);
    return 0;
}
