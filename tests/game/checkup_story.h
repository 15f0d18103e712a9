#pragma once
// The two check-ups played as a child plays them: what both story tests share. The mother's
// check-up hands over to the baby's by itself, so its play-through goes on into the baby's
// check-up; the baby's own test starts there directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/game_harness.h"

namespace checkup {

constexpr double kFrame = 1.0 / 30;

using Match = std::vector<std::pair<std::string, std::string>>;

// One expected trace event: `at` seconds after the row's reference (the tap, or the entry).
struct Row {
    double at;
    std::string ev;
    Match match;
};

inline Match effect(const std::string& file, bool loop = false) {
    return {{"file", file}, {"loop", loop ? "true" : "false"}};
}
inline Match anim(const std::string& node, const std::string& name, bool loop = false) {
    return {{"node", node}, {"name", name}, {"loop", loop ? "true" : "false"}};
}

inline Match burst() {
    return {{"node", "burst"}, {"state", "reset"}};
}

// The trace index of the screen's entry (its last, from index `from` on).
inline size_t entered(GameRun& run, const std::string& screen, size_t from = 0) {
    size_t at = from;
    for (size_t i = from; i < run.trace().size(); ++i)
        if (run.trace().at(i).ev == "scene" && run.trace().at(i).matches("name", screen) &&
            run.trace().at(i).matches("phase", "enter"))
            at = i;
    return at;
}

// Each row's event happened at ref + at, within one frame (the nearest of its kind counts, since a
// sound such as "completion.mp3" comes back in later rows).
inline void expectRows(GameRun& run, size_t from, double ref, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        double want = ref + row.at, best = -1;
        for (const engine::TraceEvent* e : run.trace().find(row.ev, row.match, from))
            if (best < 0 || std::fabs(e->t - want) < std::fabs(best - want)) best = e->t;
        std::string what = row.ev;
        for (auto& [k, v] : row.match) what += " " + k + "=" + v;
        ASSERT_GE(best, 0) << what << " never happened (due " << row.at << " s after " << ref << ")";
        EXPECT_NEAR(best - ref, row.at, kFrame + 1e-6) << what;
    }
}

// A tap at a driver target; answers the game time of the touch.
inline double tap(GameRun& run, const std::string& target) {
    size_t mark = run.trace().size();
    EXPECT_TRUE(run.run("tap " + target));
    return run.trace().at(mark).t;
}

// Lets game time run up to ref + seconds (and one frame more, so a row due then has run).
inline void waitUntil(GameRun& run, double ref, double seconds) {
    double now = run.stage()->getGameTime();
    double left = ref + seconds + kFrame - now;
    if (left > 0) {
        EXPECT_TRUE(run.run("wait " + std::to_string(left)));
    }
}

inline bool shown(const char* path) {
    engine::Node* n = engine::Driver::findPath(path);
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The baby's check-up, its opening table from the entry that made it `ready`.
inline const std::vector<Row>& babyOpening() {
    static const std::vector<Row> rows = {
        {0, "effect", effect("sounds/startSP.mp3")},
        {0, "effect", effect("mommy-treatment-scene/speaking/start-checking-baby.mp3")},
        {2, "anim", anim("popup", "popupAnim3")},
        {2, "effect", effect("mommy-treatment-scene/speaking/pop3.mp3")},
        {6.5, "anim", anim("btnLayer", "btn1Move")},
        {8, "anim", anim("btnLayer", "btn1Anim", true)},
    };
    return rows;
}

// Each tool of the baby's check-up: its button, when it is armed after the event that brings its
// pulse, and its table from the tap.
struct Tool {
    const char* button;
    const char* layer;
    double armedAfterPulse;
    std::vector<Row> rows;
    const char* nextPulse;  // the next button's pulse, the last row of the table; null: the finish
};

inline const std::vector<Tool>& babyTools() {
    static const std::vector<Tool> tools = {
        {"btnLayer/btn1",
         "stelescop",
         0.8,
         {{0, "effect", effect("selection.mp3")},
          {0, "anim", anim("btnLayer", "btn1MoveBack")},
          {1, "anim", anim("stelescop", "steleScopAnim")},
          {1, "effect", effect("mommy-treatment-scene/stethoscope.wav", true)},
          {6, "effect-stop-all", {}},
          {6, "effect", effect("completion.mp3")},
          {6, "particle", burst()},
          {7.2, "anim", anim("popup", "popupAnim4")},
          {7.4, "effect", effect("mommy-treatment-scene/speaking/pop4.mp3")},
          {11.4, "anim", anim("btnLayer", "btn2Move")},
          {11.4, "effect", effect("ex_3.mp3")},
          {12.4, "anim", anim("btnLayer", "btn2Anim", true)}},
         "btn2Anim"},
        {"btnLayer/btn2",
         "weightMachine",
         0.5,
         {{0, "effect", effect("selection.mp3")},
          {0, "anim", anim("btnLayer", "btn2MoveBack")},
          {1, "anim", anim("weightMachine", "WMAnim")},
          {1, "effect", effect("mommy-treatment-scene/WeightMear.mp3", true)},
          {5, "effect-stop-all", {}},
          {5, "effect", effect("mommy-treatment-scene/speaking/baby-weight.mp3")},
          {6.1, "effect", effect("ex_11.mp3")},
          {6.1, "effect", effect("completion.mp3")},
          {6.1, "particle", burst()},
          {7.1, "effect", effect("mommy-treatment-scene/speaking/pop5.mp3")},
          {7.1, "anim", anim("popup", "popupAnim5")},
          {11.3, "anim", anim("btnLayer", "btn3Move")},
          {12.3, "anim", anim("btnLayer", "btn3Anim", true)}},
         "btn3Anim"},
        {"btnLayer/btn3",
         "scaleMachine",
         0.5,
         {{0, "effect", effect("mommy-treatment-scene/speaking/baby-height.mp3")},
          {0, "effect", effect("selection.mp3")},
          {0, "anim", anim("btnLayer", "btn3MoveBack")},
          {1, "anim", anim("scaleMachine", "scaleAnim")},
          {1, "effect", effect("mommy-treatment-scene/HeightMear.mp3", true)},
          {5, "effect-stop-all", {}},
          {5, "effect", effect("ex_6.mp3")},
          {6.2, "effect", effect("completion.mp3")},
          {6.2, "particle", burst()},
          {7.2, "effect", effect("congradulation.mp3")},
          // The overlay's entry: the finish's sequence and then the overlay's own, each a frame on.
          {7.2 + 2 * kFrame, "effect", effect("congratulation.mp3")},
          {7.2 + 2 * kFrame, "anim", anim("levelUpMenu", "enter")},
          {7.2 + kFrame, "particle", burst()}},
         nullptr},
    };
    return tools;
}

// Plays the baby's check-up from its entry (trace index `from`, ready at `ready`) to the level-up
// overlay, checking every table, the baby hidden while each tool measures, and the overlay's level.
inline void playBabysCheckup(GameRun& run, size_t from, double ready) {
    ASSERT_TRUE(run.run("wait-for event anim node=btnLayer name=btn1Anim 10"));
    expectRows(run, from, ready, babyOpening());
    for (const Tool& tool : babyTools()) {
        SCOPED_TRACE(tool.button);
        // The button is armed this long after its pulse starts; one frame later it answers.
        EXPECT_TRUE(run.run("wait " + std::to_string(tool.armedAfterPulse + kFrame)));
        size_t mark = run.trace().size();
        double tapped = tap(run, tool.button);
        EXPECT_TRUE(shown("baby"));
        waitUntil(run, tapped, 1);
        EXPECT_FALSE(shown("baby"));
        EXPECT_TRUE(shown(tool.layer));
        waitUntil(run, tapped, 6.2);
        EXPECT_TRUE(shown("baby"));
        EXPECT_FALSE(shown(tool.layer));
        if (tool.nextPulse)
            ASSERT_TRUE(
                run.run(std::string("wait-for event anim node=btnLayer name=") + tool.nextPulse + " 10"));
        else
            ASSERT_TRUE(run.run("wait-for event anim node=levelUpMenu name=enter 5"));
        expectRows(run, mark, tapped, tool.rows);
    }
    auto* number = dynamic_cast<engine::Sprite*>(engine::Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string key = number->getTexture()->key(), picture = "levelupNumebrs/2.png";
    EXPECT_EQ(key.substr(key.size() - picture.size()), picture);
}

}  // namespace checkup
