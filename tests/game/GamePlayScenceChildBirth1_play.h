#pragma once
// The baby's check-up played as a child plays it, shared by both check-up tests: the mother's
// check-up hands over to the baby's by itself, so its play-through goes on into the baby's
// check-up; the baby's own test starts there directly.
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/story_timing.h"

namespace checkup {

// Every sound and animation of the rows plays once, unless its row says it loops.
inline std::vector<Expect> playedOnce(std::vector<Expect> rows) {
    for (Expect& e : rows) {
        if (e.ev != "effect" && e.ev != "anim") continue;
        bool said = false;
        for (const auto& field : e.fields) said = said || field.first == "loop";
        if (!said) e.fields.emplace_back("loop", "false");
    }
    return rows;
}
inline Expect looping(Expect e) {
    return e.with("loop", "true");
}

// Lets game time run to the frame after the one a row due t0 + seconds lands on, so that row has
// run.
inline void waitUntil(StoryPlay& s, double t0, double seconds) {
    s.waitToFrame(t0, seconds + kFrameSeconds);
}

// The baby's check-up, its opening table from the entry that made it ready.
inline std::vector<Expect> babyOpening() {
    return playedOnce({
        effect("sounds/startSP.mp3", 0),
        effect("mommy-treatment-scene/speaking/start-checking-baby.mp3", 0),
        anim("popupAnim3", 2, "popup"),
        effect("mommy-treatment-scene/speaking/pop3.mp3", 2),
        anim("btn1Move", 6.5, "btnLayer"),
        looping(anim("btn1Anim", 8, "btnLayer")),
    });
}

// Each tool of the baby's check-up: its button, when it is armed after the event that brings its
// pulse, and its table from the tap.
struct Tool {
    const char* button;
    const char* layer;
    double armedAfterPulse;
    std::vector<Expect> rows;
    const char* nextPulse;  // the next button's pulse, the last row of the table; null: the finish
};

inline const std::vector<Tool>& babyTools() {
    static const std::vector<Tool> tools = {
        {"btnLayer/btn1", "stelescop", 0.8,
         playedOnce({effect("selection.mp3", 0), anim("btn1MoveBack", 0, "btnLayer"),
                     anim("steleScopAnim", 1, "stelescop"),
                     looping(effect("mommy-treatment-scene/stethoscope.wav", 1)), stopAll(6),
                     effect("completion.mp3", 6), burst(6), anim("popupAnim4", 7.2, "popup"),
                     effect("mommy-treatment-scene/speaking/pop4.mp3", 7.4),
                     anim("btn2Move", 11.4, "btnLayer"), effect("ex_3.mp3", 11.4),
                     looping(anim("btn2Anim", 12.4, "btnLayer"))}),
         "btn2Anim"},
        {"btnLayer/btn2", "weightMachine", 0.5,
         playedOnce({effect("selection.mp3", 0), anim("btn2MoveBack", 0, "btnLayer"),
                     anim("WMAnim", 1, "weightMachine"),
                     looping(effect("mommy-treatment-scene/WeightMear.mp3", 1)), stopAll(5),
                     effect("mommy-treatment-scene/speaking/baby-weight.mp3", 5), effect("ex_11.mp3", 6.1),
                     effect("completion.mp3", 6.1), burst(6.1),
                     effect("mommy-treatment-scene/speaking/pop5.mp3", 7.1), anim("popupAnim5", 7.1, "popup"),
                     anim("btn3Move", 11.3, "btnLayer"), looping(anim("btn3Anim", 12.3, "btnLayer"))}),
         "btn3Anim"},
        {"btnLayer/btn3", "scaleMachine", 0.5,
         playedOnce({effect("mommy-treatment-scene/speaking/baby-height.mp3", 0), effect("selection.mp3", 0),
                     anim("btn3MoveBack", 0, "btnLayer"), anim("scaleAnim", 1, "scaleMachine"),
                     looping(effect("mommy-treatment-scene/HeightMear.mp3", 1)), stopAll(5),
                     effect("ex_6.mp3", 5), effect("completion.mp3", 6.2), burst(6.2),
                     effect("congradulation.mp3", 7.2),
                     // The finish's sequence and the overlay's entry it starts, in the same frame.
                     effect("congratulation.mp3", 7.2), anim("enter", 7.2, "levelUpMenu"), burst(7.2)}),
         nullptr},
    };
    return tools;
}

// Plays the baby's check-up from its entry (trace index `from`, ready at `ready`) to the level-up
// overlay, checking every table, the baby hidden while each tool measures, and the overlay's level.
inline void playBabysCheckup(StoryPlay& s, size_t from, double ready) {
    ASSERT_TRUE(s.run.run("wait-for event anim node=btnLayer name=btn1Anim 10"));
    s.expectRows(ready, babyOpening(), from, "baby's opening");
    for (const Tool& tool : babyTools()) {
        SCOPED_TRACE(tool.button);
        // The button is armed this long after its pulse starts and answers a tap on that frame.
        EXPECT_TRUE(s.run.run("wait " + std::to_string(tool.armedAfterPulse)));
        size_t mark = s.mark();
        double tapped = s.play(std::string("tap ") + tool.button);
        EXPECT_TRUE(visible("baby"));
        waitUntil(s, tapped, 1);
        EXPECT_FALSE(visible("baby"));
        EXPECT_TRUE(visible(tool.layer));
        waitUntil(s, tapped, 6.2);
        EXPECT_TRUE(visible("baby"));
        EXPECT_FALSE(visible(tool.layer));
        if (tool.nextPulse)
            ASSERT_TRUE(
                s.run.run(std::string("wait-for event anim node=btnLayer name=") + tool.nextPulse + " 10"));
        else
            ASSERT_TRUE(s.run.run("wait-for event anim node=levelUpMenu name=enter 5"));
        s.expectRows(tapped, tool.rows, mark, tool.button);
    }
    EXPECT_TRUE(showsLevel(2));
}

// Home, `after` seconds after the last of `tools` tool taps (each made once its tool is armed):
// none of the rows in `never` comes in the next `settle` seconds, and the map is shown.
struct HomeCase {
    const char* name;
    int tools;
    double after;
    std::vector<Expect> never;
};
template <class Story>
void expectHomeCancelsLaterRows(const HomeCase& c, double settle) {
    SCOPED_TRACE(c.name);
    Story s;
    double tapped = -1;
    for (int tool = 0; tool < c.tools; ++tool) {
        s.armed(tool);
        tapped = s.tapTool(tool);
    }
    waitUntil(s, tapped, c.after);
    size_t mark = s.mark();
    s.play("tap home");
    ASSERT_TRUE(s.run.run("wait-for scene GamePlaySceneSelection 2\nwait " + std::to_string(settle)));
    for (const Expect& e : c.never) EXPECT_EQ(s.run.trace().count(e.ev, e.fields, mark), 0u) << e.describe();
    EXPECT_EQ(s.screen(), "GamePlaySceneSelection");
}

}  // namespace checkup
