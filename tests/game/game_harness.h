#pragma once
// A headless run of the game for tests: the engine host on the virtual clock with the greybox
// pack, a fresh data folder, and the automation driver to play it by node names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/desktop/DesktopGame.h"
#include "app/desktop/activity_standin.h"
#include "engine/core/files.h"
#include "engine/core/settings.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/driver.h"
#include "engine/platform/host.h"
#include "tests/support/engine_test.h"

// The game's clock is virtual: it starts at 0 and steps whole frames of 1/30 s. Whatever the game
// schedules `seconds` after a moment lands on the first frame at or after that time, never later:
// onFrame(t) is the game time of that frame. Timing checks name that frame exactly:
//   EXPECT_ON_FRAME(run.timeOf("anim", {{"name", "policyInComing"}}), built, 0.1);
constexpr double kFrameSeconds = 1.0 / 30;
constexpr double kSameFrame = 1e-6;  // two game times closer than this are the same frame
inline double onFrame(double t) {
    return std::ceil(t / kFrameSeconds - 1e-6) * kFrameSeconds;
}
#define EXPECT_ON_FRAME(actual, from, seconds)                     \
    EXPECT_NEAR((actual), onFrame((from) + (seconds)), kSameFrame) \
        << "expected on the frame of +" << (seconds) << " s"

namespace engine {
// A failed position check shows the coordinates.
inline void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace engine

// The one meaning of "visible" in the game tests: the node at that driver path exists, it and its
// ancestors are visible and its displayed opacity is above 0 (as the driver's `visible PATH`).
inline bool visible(const std::string& path) {
    return engine::Driver::visiblePath(path);
}

// The game binary's entry, in this process: `quillonbergstead --headless --data <a fresh folder>`
// and the arguments; its exit status, and what it wrote on stderr in `err`.
inline int runGameMain(std::vector<std::string> args, std::string& err) {
    std::string dir = enginetest::tempFolder("quillon-main");
    args.insert(args.begin(), {"quillonbergstead", "--headless", "--data", dir});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    int status = engine::runMain(int(argv.size()), argv.data(), desktopGame(QB_CONTENT_DIR));
    err = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
    return status;
}

struct GameOptions {
    bool launch = true;     // start through the application object (policy screen first)
    std::string dataDir;    // "" = a fresh folder, removed at the end
    std::string promoHost;  // the maker's web server; "" = offline
    int bannerPx = 0;       // what the stand-in for the Java side reports (0 = no answer)
    engine::Size frame{640, 960};
    long seed = 1;
    std::string scene;  // --scene: the screen that replaces the main menu once it is ready
    std::string language = "en";  // --lang
    std::string hints;  // --hints on|off ("": the stored setting "hints")
};

class GameRun {
public:
    explicit GameRun(const GameOptions& o = {}) : host_(options(o)), driver_(nullptr) {
        host_.setJavaSideStandIn(std::make_unique<ActivityStandIn>(o.bannerPx));
        if (o.launch) {
            EXPECT_TRUE(host_.launch(quillonStartupHook()));
        } else {
            installScreenTable();
            for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
                engine::Files::instance()->addSearchPath(p);
        }
        driver_ = engine::Driver(host_.app());
    }
    ~GameRun() {
        if (ownDir_) std::filesystem::remove_all(dir_);
    }

    // Runs driver commands, one a line; fails the test at the first that fails.
    bool run(const std::string& script) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= script.size()) {
            size_t nl = script.find('\n', start);
            if (nl == std::string::npos) nl = script.size();
            lines.push_back(script.substr(start, nl - start));
            start = nl + 1;
        }
        std::string err;
        bool ok = driver_.runLines(lines, err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }
    void advance(double seconds) { host_.runtime().advance(seconds); }
    engine::Trace& trace() { return engine::Trace::get(); }
    engine::Settings* settings() { return engine::Settings::instance(); }
    engine::Stage* stage() { return engine::Stage::instance(); }
    engine::Host& host() { return host_; }
    // The desktop stand-in for the app's Java activity in this run.
    ActivityStandIn* activity() {
        return static_cast<ActivityStandIn*>(host_.javaSideStandIn());
    }
    const std::string& dataDir() const { return dir_; }

    // Game time of the first event of that kind and fields, or -1.
    double timeOf(const std::string& ev, const std::vector<std::pair<std::string, std::string>>& m = {},
                  size_t from = 0) {
        auto found = trace().find(ev, m, from);
        return found.empty() ? -1 : found.front()->t;
    }

private:
    engine::LaunchOptions options(const GameOptions& o) {
        engine::LaunchOptions l;
        l.product = kProductName;
        l.headless = true;
        l.quietLog = true;
        l.contentDir = QB_CONTENT_DIR;
        dir_ = o.dataDir;
        if (dir_.empty()) {
            dir_ = enginetest::tempFolder("quillon-game");
            ownDir_ = !dir_.empty();
        }
        l.dataDir = dir_;
        l.promoHost = o.promoHost;
        l.bannerPx = o.bannerPx;
        l.frameSize = o.frame;
        l.sizeGiven = true;
        l.seed = o.seed;
        l.seeded = true;
        l.startScreen = o.scene;
        l.language = o.language;
        if (!o.hints.empty()) l.game["hints"] = o.hints;
        return l;
    }
    std::string dir_;
    bool ownDir_ = false;
    engine::Host host_;
    engine::Driver driver_;
};
