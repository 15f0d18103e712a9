#pragma once
// Playing one story scene headless through the driver and holding its trace against the scene's
// timing tables: each row's sounds and animations at their times from a tap (or the entry).
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scenefile/scenefile.h"
#include "tests/game/game_harness.h"

// One expected event: an effect (by file) or an animation (by name, on a node), `at` seconds after
// the moment it is measured from.
struct Expect {
    enum Kind { Effect, Anim } kind;
    std::string name;
    double at;
    std::string node = "";  // animations: the node the timeline runs on ("" = any)
};
inline Expect effect(std::string file, double at) {
    return {Expect::Effect, std::move(file), at};
}
inline Expect anim(std::string name, double at, std::string node = "") {
    return {Expect::Anim, std::move(name), at, std::move(node)};
}

constexpr double kFrame = 1.0 / 30 + 1e-6;

class StoryPlay {
public:
    explicit StoryPlay(const char* name, engine::Scene* (*make)(), long seed = 1)
        : run({.launch = false, .seed = seed}), name_(name) {
        engine::clearMissingReports();
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(make());
        EXPECT_TRUE(run.run(std::string("wait-for scene ") + name + " 5"));
        ready = run.timeOf("scene", {{"name", name}, {"phase", "ready"}});
    }

    // Runs driver lines; returns the time of the first touch they make (or of their start).
    double play(const std::string& script) {
        size_t mark = run.trace().size();
        double start = run.stage()->runningScene() ? now() : 0;
        EXPECT_TRUE(run.run(script)) << script;
        double touched = run.timeOf("touch", {{"phase", "began"}}, mark);
        return touched >= 0 ? touched : start;
    }
    double now() { return run.trace().size() ? run.trace().at(run.trace().size() - 1).t : 0; }
    size_t mark() { return run.trace().size(); }

    // Every row happened within one frame of its time from t0 (looked for from trace index `from`).
    void expectRows(double t0, const std::vector<Expect>& rows, size_t from, const std::string& what) {
        for (const Expect& e : rows) {
            bool found = false;
            double nearest = -1;
            auto events = e.kind == Expect::Effect ? run.trace().find("effect", {{"file", e.name}}, from)
                                                   : run.trace().find("anim", {{"name", e.name}}, from);
            for (auto* ev : events) {
                if (e.kind == Expect::Anim && !e.node.empty() && ev->field("node") != e.node) continue;
                if (nearest < 0 || std::abs(ev->t - t0 - e.at) < std::abs(nearest - e.at))
                    nearest = ev->t - t0;
                if (std::abs(ev->t - t0 - e.at) <= kFrame) found = true;
            }
            EXPECT_TRUE(found) << what << ": " << e.name << " expected at +" << e.at << " s, nearest at +"
                               << nearest;
        }
    }
    // Counts of effects and animations from trace index `from` on.
    size_t effects(const std::string& file, size_t from) {
        return run.trace().count("effect", {{"file", file}}, from);
    }
    size_t anims(const std::string& name, size_t from) {
        return run.trace().count("anim", {{"name", name}}, from);
    }
    std::string screen() { return run.stage()->runningScene()->screenName(); }
    void expectStrictClean() {
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }

    GameRun run;
    double ready = -1;

private:
    std::string name_;
};
