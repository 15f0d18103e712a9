#pragma once
// Play-through tests of the story scenes: one story played headless as a player's session reaches
// it, held against the times of its steps.
//
// StoryPlay s("GamePlayScenceZoo") launches the game (policy, splash, menu) with `--scene`, so the
// story replaces the menu once it is ready, and waits for the story's "ready"; s.ready is that time
// and s.begin the trace index of the story's "enter" (look for the entry's rows from there). A new
// StoryPlay is a new launch: to start a story again within one test, make a new one. With
// `{.launch = false}` the story's scene is started on its own instead (made by the factory given, by
// default the story's own), with sound effects on as every launch leaves them.
//
//   size_t m = s.mark();                                    // trace index before a step
//   double t = s.play("tap mommy\nwait-for event anim name=handPoint2");  // time of the tap
//   s.expectRows(t, {effect("selection.mp3", 0), anim("popup1", 0.1), burst(3.5)}, m, "mother");
//   s.waitToFrame(t, 3.7);  // the frame the next target is armed on: a tap now must answer
//
// A row is one trace event (its kind and fields) expected `at` seconds after the moment given to
// expectRows, on the frame that time falls on (onFrame): effect(file, at), anim(name, at, node), burst(at)
// (the burst particle restarted), particle(node, at, state), event(kind, at) for any other kind; .with(key,
// value) asks one more field (anim("bookAnimate", 14.5).with("loop", "true")). By default a row is
// met by any of its events on its frame; Once also asks that exactly one such event came; First
// asks that the first such event is the one at its time.
// effects(), anims() and particles() count events from a trace index on; expectStrictClean()
// checks that nothing was reported missing since the launch; levelPicture() is the picture of the
// level-up overlay's number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "scenes/StoryScene.h"
#include "shell/Screens.h"
#include "tests/game/game_harness.h"

using Fields = std::vector<std::pair<std::string, std::string>>;

// One expected trace event, `at` seconds after the moment it is measured from.
struct Expect {
    std::string ev;
    Fields fields;
    double at;

    Expect with(std::string key, std::string value) const {
        Expect e = *this;
        e.fields.emplace_back(std::move(key), std::move(value));
        return e;
    }
    std::string describe() const {
        std::string out = ev;
        for (const auto& [k, v] : fields) out += " " + k + "=" + v;
        return out;
    }
};
inline Expect event(std::string ev, double at) {
    return {std::move(ev), {}, at};
}
inline Expect effect(std::string file, double at) {
    return {"effect", {{"file", std::move(file)}}, at};
}
// An animation by name; `node` = the node its timeline runs on ("" = any).
inline Expect anim(std::string name, double at, std::string node = "") {
    Expect e{"anim", {{"name", std::move(name)}}, at};
    return node.empty() ? e : e.with("node", std::move(node));
}
inline Expect particle(std::string node, double at, std::string state = "reset") {
    return {"particle", {{"node", std::move(node)}, {"state", std::move(state)}}, at};
}
// The frame's burst particle restarted.
inline Expect burst(double at) {
    return particle("burst", at);
}

class StoryPlay {
public:
    enum Match { Any, Once, First };

    explicit StoryPlay(const std::string& scene, GameOptions options = {}, engine::Scene* (*make)() = nullptr)
        : launched(options.launch), run(launching(scene, std::move(options))) {
        if (!launched) {
            run.settings()->writeBool("effectState", true);
            run.stage()->startWith(make ? make() : makeScreen(scene));
        }
        // A scene of another factory has its own class's name.
        EXPECT_TRUE(
            run.run(make ? "wait-for event scene phase=ready 20" : "wait-for scene " + scene + " 20"));
        const std::string name = screen();
        auto enters = run.trace().find("scene", {{"name", name}, {"phase", "enter"}});
        EXPECT_EQ(enters.size(), 1u);
        if (enters.empty()) return;
        begin = size_t(enters.front() - &run.trace().at(0));
        ready = run.timeOf("scene", {{"name", name}, {"phase", "ready"}}, begin);
    }

    // Runs driver lines; returns the time of the first touch they make (or of their start).
    double play(const std::string& script) {
        size_t from = mark();
        double start = run.stage()->getGameTime();
        EXPECT_TRUE(run.run(script)) << script;
        double touched = run.timeOf("touch", {{"phase", "began"}}, from);
        return touched >= 0 ? touched : start;
    }
    size_t mark() { return run.trace().size(); }
    // Lets game time run to the frame a step due t0 + seconds lands on: that step has run, and a
    // touch made now comes on that very frame (a target armed then answers; one armed a frame late
    // does not). Nothing is waited for when that frame has passed.
    void waitToFrame(double t0, double seconds) {
        long frames = std::lround((onFrame(t0 + seconds) - run.stage()->getGameTime()) / kFrameSeconds);
        // Half a frame short of those frames: the driver counts whole frames.
        if (frames > 0) {
            EXPECT_TRUE(run.run("wait " + std::to_string((double(frames) - 0.5) * kFrameSeconds)));
        }
    }

    // Every row came on the frame of t0 plus its time, looked for from trace index `from` on.
    void expectRows(double t0, const std::vector<Expect>& rows, size_t from, const std::string& what,
                    Match match = Any) {
        for (const Expect& e : rows) {
            auto events = run.trace().find(e.ev, e.fields, from);
            if (match == First && events.size() > 1) events.resize(1);
            bool found = false;
            double nearest = -1;
            for (auto* ev : events) {
                double at = ev->t - t0;
                if (nearest < 0 || std::abs(at - e.at) < std::abs(nearest - e.at)) nearest = at;
                found = found || std::abs(ev->t - onFrame(t0 + e.at)) <= kSameFrame;
            }
            EXPECT_TRUE(found) << what << ": " << e.describe() << " expected at +" << e.at
                               << " s, nearest at +" << nearest;
            if (match == Once) {
                EXPECT_EQ(events.size(), 1u) << what << ": " << e.describe() << " should come once";
            }
        }
    }

    // Counts from trace index `from` on.
    // The messages sent to the Java side right after the first event of kind `ev` from trace index
    // `from` on, before any event of another kind.
    size_t bridgeOutsRightAfter(const std::string& ev, size_t from) {
        const engine::Trace& trace = run.trace();
        size_t i = std::max(from, trace.firstHeld());
        while (i < trace.size() && trace.at(i).ev != ev) ++i;
        size_t n = 0;
        while (++i < trace.size() && trace.at(i).ev == "bridge-out") ++n;
        return n;
    }
    size_t effects(const std::string& file, size_t from) {
        return run.trace().count("effect", {{"file", file}}, from);
    }
    size_t anims(const std::string& name, size_t from) {
        return run.trace().count("anim", {{"name", name}}, from);
    }
    size_t particles(const std::string& node, size_t from, const std::string& state = "reset") {
        return run.trace().count("particle", {{"node", node}, {"state", state}}, from);
    }

    std::string screen() { return run.stage()->runningScene()->screenName(); }
    // The running story's layer (null when the running screen is no story).
    StoryScene* story() {
        for (auto& c : run.stage()->runningScene()->getChildren())
            if (auto* s = dynamic_cast<StoryScene*>(c.get())) return s;
        return nullptr;
    }
    // A box field of a trace event ([x, y, w, h]); an empty box when it is absent.
    static engine::Rect boxField(const engine::TraceEvent* e, const char* key) {
        json_t* a = e ? json_object_get(e->fields, key) : nullptr;
        if (!json_is_array(a) || json_array_size(a) != 4) return {};
        auto at = [a](size_t i) { return float(json_number_value(json_array_get(a, i))); };
        return {at(0), at(1), at(2), at(3)};
    }
    // The names of the story's armed targets now, in arming order.
    std::vector<std::string> armedNames() {
        std::vector<std::string> names;
        if (StoryScene* s = story())
            for (const ArmedTarget& a : s->armedTargets()) names.push_back(a.node->getName());
        return names;
    }
    // The target `node` was armed for `gesture` on the frame of armedAt and disarmed on the frame of
    // takenAt, both looked for from trace index `from` on.
    void expectArmed(const std::string& node, const std::string& gesture, double armedAt, double takenAt,
                     size_t from, const std::string& what) {
        expectRows(armedAt, {event("armed", 0).with("node", node).with("gesture", gesture)}, from, what);
        expectRows(takenAt, {event("disarmed", 0).with("node", node)}, from, what);
    }
    void expectStrictClean() {
        EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
    }

    bool launched;
    GameRun run;
    size_t begin = 0;   // trace index of the story's enter
    double ready = -1;  // game time of the story's ready

private:
    // Missing content is counted from this launch on.
    static GameOptions launching(const std::string& scene, GameOptions o) {
        engine::clearMissingReports();
        o.scene = scene;
        return o;
    }
};

// Every sound stopped at once.
inline Expect stopAll(double at) {
    return event("effect-stop-all", at);
}
// A screen entered (the scene switch's row).
inline Expect sceneEnter(std::string name, double at) {
    return event("scene", at).with("name", std::move(name)).with("phase", "enter");
}
// The picture the level-up overlay shows its level with ("" when it is not up).
inline std::string levelPicture() {
    auto* number = dynamic_cast<engine::Sprite*>(engine::Driver::findPath("levelUpMenu/bg/levelNo"));
    return number && number->getTexture() ? number->getTexture()->key() : "";
}
// The level-up overlay shows level n: its number's picture is "levelupNumebrs/<n>.png".
inline testing::AssertionResult showsLevel(int n) {
    const std::string key = levelPicture(), picture = "levelupNumebrs/" + std::to_string(n) + ".png";
    if (key.size() >= picture.size() &&
        key.compare(key.size() - picture.size(), picture.size(), picture) == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the overlay's number is \"" << key << "\", not level " << n;
}
