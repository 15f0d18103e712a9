#pragma once
// Playing one story scene headless as a child would, and checking its timing tables against the
// trace: each row's event at its time from a tap or from the entry, within one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/game_harness.h"

namespace story {

constexpr double kFrame = 1.0 / 30 + 1e-6;

// One row of a timing table: the first event of kind `ev` whose `key` is `value`, `at` seconds after
// the row's origin.
struct Row {
    const char* ev;
    const char* key;  // "" for an event without fields to match
    std::string value;
    double at;
};

inline Row anim(const std::string& name, double at) {
    return {"anim", "name", name, at};
}
inline Row effect(const std::string& file, double at) {
    return {"effect", "file", file, at};
}
inline Row burst(double at) {
    return {"particle", "node", "burst", at};
}
inline Row stopAll(double at) {
    return {"effect-stop-all", "", "", at};
}

// A moment of the story: where its events start in the trace and the game time it happened.
struct Mark {
    size_t index = 0;
    double t = 0;
};

class Play {
public:
    // Launches the game with --scene: the story replaces the main menu once the menu is ready.
    explicit Play(const char* name, long seed = 1) : run({.seed = seed, .scene = name}) {
        engine::clearMissingReports();
        EXPECT_TRUE(run.run(std::string("wait-for scene ") + name + " 20"));
        auto enters = run.trace().find("scene", {{"name", name}, {"phase", "enter"}});
        entry = {0, enters.empty() ? -1 : enters.back()->t};
        ready = {0, run.timeOf("scene", {{"name", name}, {"phase", "ready"}})};
    }

    // Runs driver lines; the mark is the moment the first of them began.
    Mark act(const std::string& lines) {
        Mark m{run.trace().size(), 0};
        EXPECT_TRUE(run.run(lines)) << lines;
        m.t = m.index < run.trace().size() ? run.trace().at(m.index).t : -1;
        return m;
    }
    // A tap; the mark is the touch's beginning.
    Mark tap(const std::string& target) { return touch("tap " + target); }
    Mark touch(const std::string& lines) {
        Mark m{run.trace().size(), 0};
        EXPECT_TRUE(run.run(lines)) << lines;
        m.t = run.timeOf("touch", {{"phase", "began"}}, m.index);
        return m;
    }
    void waitFor(const std::string& condition, double timeout = 30) {
        EXPECT_TRUE(run.run("wait-for " + condition + " " + std::to_string(timeout))) << condition;
    }

    // Every row's event found from the mark on, at its time after the mark (or after `origin`).
    void expectRows(const Mark& from, const std::vector<Row>& rows) { expectRows(from, from.t, rows); }
    void expectRows(const Mark& from, double origin, const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            std::vector<std::pair<std::string, std::string>> m;
            if (*r.key) m.push_back({r.key, r.value});
            double t = run.timeOf(r.ev, m, from.index);
            if (t < 0) {
                ADD_FAILURE() << r.ev << " " << r.value << " never came";
                continue;
            }
            EXPECT_NEAR(t - origin, r.at, kFrame) << r.ev << " " << r.value;
        }
    }
    // How many events of the kind with that field value came from the mark on.
    size_t count(const Mark& from, const char* ev, const char* key, const std::string& value) {
        return run.trace().count(ev, {{key, value}}, from.index);
    }
    size_t effects(const Mark& from) { return run.trace().count("effect", {}, from.index); }

    std::string screen() { return run.stage()->runningScene()->screenName(); }
    engine::Node* node(const std::string& path) { return engine::Driver::findPath(path); }
    static std::string at(engine::Vec2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    // The level-up overlay's number picture.
    std::string levelShown() {
        auto* number = dynamic_cast<engine::Sprite*>(node("levelUpMenu/bg/levelNo"));
        if (!number || !number->getTexture()) return "";
        return number->getTexture()->key();
    }
    void expectNothingMissing() {
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }

    GameRun run;
    Mark entry, ready;
};

}  // namespace story
