#pragma once
// One story scene played through the driver from its entry, with the trace read back by game
// time: when a row's sound or animation came, counted from a tap or from the entry.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/driver.h"
#include "tests/game/game_harness.h"

class StoryDrive {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    static constexpr double kFrame = 1.0 / 30 + 1e-6;

    // Starts the game with `--scene name`: the launch, then the scene once the main menu is ready.
    explicit StoryDrive(const std::string& name, GameOptions o = {}) : run(options(name, o)) {
        EXPECT_TRUE(run.run("wait-for scene " + name + " 20"));
        auto readies = run.trace().find("scene", {{"name", name}, {"phase", "ready"}});
        ready = readies.empty() ? -1 : readies.back()->t;
    }

    // Runs driver lines; the trace index before them is the mark `since` counts from.
    bool play(const std::string& script) {
        mark = run.trace().size();
        return run.run(script);
    }
    // Game time of the first such event since the last play (or since `from`), -1 when none.
    double at(const std::string& ev, const Fields& f, size_t from) { return run.timeOf(ev, f, from); }
    double since(const std::string& ev, const Fields& f = {}) { return at(ev, f, mark); }
    // The press of the last play's first tap.
    double tapped() { return at("touch", {{"phase", "began"}}, mark); }
    size_t count(const std::string& ev, const Fields& f = {}, size_t from = 0) {
        return run.trace().count(ev, f, from);
    }
    static Fields effect(const std::string& file) { return {{"file", file}}; }
    static Fields anim(const std::string& name) { return {{"name", name}}; }
    static Fields anim(const std::string& node, const std::string& name) {
        return {{"node", node}, {"name", name}};
    }
    std::string screen() { return run.stage()->runningScene()->screenName(); }

    GameRun run;
    double ready = -1;
    size_t mark = 0;

private:
    static GameOptions options(const std::string& name, GameOptions o) {
        engine::clearMissingReports();
        o.scene = name;
        return o;
    }
};
