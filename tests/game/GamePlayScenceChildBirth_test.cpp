// The mother's check-up played as a child plays it: the ultrasound, the stethoscope, the birth and
// the hand-over by itself to the baby's check-up, played on to its level-2 finish; then the taps
// out of turn, home while a sequence is pending, and the hand-over racing a tap on next.
#include <string>
#include <vector>

#include "tests/game/GamePlayScenceChildBirth1_play.h"

namespace {

using checkup::looping;
using checkup::playedOnce;
using checkup::waitUntil;

const char* const kRoot = "GamePlaySceneChildBirth";  // the scene timeline's node

// The mother's check-up started with --scene once the launch has reached the main menu.
struct Mother : StoryPlay {
    Mother() : StoryPlay("GamePlayScenceChildBirth") {}
    // Waits for the pulse that comes just before tool i is armed, then to the frame it is armed on:
    // a tap then answers.
    void armed(int tool) {
        static const char* const pulse[2] = {"btn1Anim", "btn2Anim"};
        static const double after[2] = {0.4, 0.5};
        EXPECT_TRUE(
            run.run(std::string("wait-for event anim node=") + kRoot + " name=" + pulse[tool] + " 20"));
        EXPECT_TRUE(run.run("wait " + std::to_string(after[tool])));
    }
    double tapTool(int tool) { return play(tool == 0 ? "tap btn1" : "tap btn2"); }
};

const std::vector<Expect> kOpening = playedOnce({
    effect("mommy-treatment-scene/speaking/start.mp3", 0),
    anim("popupAnim1", 1.6, "popup"),
    effect("mommy-treatment-scene/speaking/pop1.mp3", 2.3),
    anim("btn1Move", 5.9, kRoot),
    looping(anim("btn1Anim", 7.1, kRoot)),
});

const std::vector<Expect> kUltrasound = playedOnce({
    effect("selection.mp3", 0),
    anim("btn1MoveBack", 0, kRoot),
    anim("AlterSoundAnim", 0.5, kRoot),
    looping(effect("mommy-treatment-scene/altrasound.mp3", 0.5)),
    stopAll(7.5),
    effect("completion.mp3", 8.5),
    burst(8.5),
    anim("popupAnim2", 9.5, "popup"),
    effect("mommy-treatment-scene/speaking/pop2.mp3", 10),
    anim("btn2Move", 13.7, kRoot),
    looping(anim("btn2Anim", 14.7, kRoot)),
});

const std::vector<Expect> kStethoscope = playedOnce({
    effect("selection.mp3", 0),
    anim("btn2MoveBack", 0, kRoot),
    anim("StelescopAnim", 0.5, kRoot),
    looping(effect("mommy-treatment-scene/stethoscope.wav", 0.5)),
    burst(5),
    effect("completion.mp3", 5),
    stopAll(5),
    anim("babyBirth", 6, kRoot),
    effect("mommy-treatment-scene/baby-appears.mp3", 6),
    burst(8.5),
    effect("mommy-treatment-scene/speaking/when-baby-appears.mp3", 8.5),
    burst(11.5),
    sceneEnter("GamePlayScenceChildBirth1", 11.5),
});

TEST(GamePlayScenceChildBirthTest, PlaysThroughTheHandOverIntoTheBabysCheckupAndItsLevelTwoFinish) {
    Mother m;
    m.armed(0);
    m.expectRows(m.ready, kOpening, m.begin, "opening");

    size_t mark = m.mark();
    double tapped = m.tapTool(0);
    m.armed(1);
    m.expectRows(tapped, kUltrasound, mark, "ultrasound");

    mark = m.mark();
    tapped = m.tapTool(1);
    waitUntil(m, tapped, 8.4);
    EXPECT_FALSE(visible("momy/childBone"));
    waitUntil(m, tapped, 8.5);
    EXPECT_TRUE(visible("momy/childBone"));
    ASSERT_TRUE(m.run.run("wait-for scene GamePlayScenceChildBirth1 13"));
    m.expectRows(tapped, kStethoscope, mark, "stethoscope");
    // "completion.mp3" and the stop of every effect are one row, in that order: the looping
    // stethoscope ends there, and so does the completion sound just started.
    auto completion = m.run.trace().find("effect", {{"file", "completion.mp3"}, {"loop", "false"}}, mark);
    auto stopped = m.run.trace().find("effect-stop-all", {}, mark);
    ASSERT_FALSE(completion.empty());
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(completion.front()->t, stopped.front()->t);
    EXPECT_LT(completion.front(), stopped.front());
    // The hand-over needs no tap.
    EXPECT_EQ(m.run.trace().count("touch", {{"phase", "began"}}, mark), 1u);

    auto babyEnters =
        m.run.trace().find("scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "enter"}}, mark);
    ASSERT_FALSE(babyEnters.empty());
    size_t entered = size_t(babyEnters.back() - &m.run.trace().at(0));
    double babyReady =
        m.run.timeOf("scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "ready"}}, mark);
    checkup::playBabysCheckup(m, entered, babyReady);

    // The overlay's refresh replays level 2, which is the mother's check-up.
    ASSERT_TRUE(m.run.run("wait 0.5\ntap levelUpMenu/bg/refresh\nwait-for scene GamePlayScenceChildBirth 2"));
    m.expectStrictClean();
}

// How many times each tool step has run, as the trace shows it.
void expectToolSteps(Mother& m, size_t ultrasounds, size_t stethoscopes) {
    auto& t = m.run.trace();
    EXPECT_EQ(t.count("anim", {{"node", kRoot}, {"name", "btn1MoveBack"}, {"loop", "false"}}, m.begin),
              ultrasounds);
    EXPECT_EQ(t.count("anim", {{"node", kRoot}, {"name", "AlterSoundAnim"}, {"loop", "false"}}, m.begin),
              ultrasounds);
    EXPECT_EQ(t.count("anim", {{"node", kRoot}, {"name", "btn2MoveBack"}, {"loop", "false"}}, m.begin),
              stethoscopes);
    EXPECT_EQ(t.count("anim", {{"node", kRoot}, {"name", "StelescopAnim"}, {"loop", "false"}}, m.begin),
              stethoscopes);
    EXPECT_EQ(t.count("effect", {{"file", "selection.mp3"}, {"loop", "false"}}, m.begin),
              ultrasounds + stethoscopes);
}

TEST(GamePlayScenceChildBirthTest, AToolTouchedOutOfTurnDoesNothing) {
    struct Case {
        const char* name;
        int before;          // tool taps made first, each at its arming
        const char* target;  // then this tap ...
        double wait;         // ... this long after the pulse of the last button shown began
    };
    const Case cases[] = {
        // Tool 1 is armed 0.4 s after its pulse starts, 7.5 s into the opening.
        {"ultrasound while it pulses, before it is armed", 0, "btn1", 0.2},
        // Tool 2 is armed 0.5 s after its pulse starts, at the end of the ultrasound's sequence.
        {"stethoscope before the ultrasound step has ended", 1, "btn2", 0.2},
        // Tool 1's place once the stethoscope is armed: it must not replay the ultrasound.
        {"ultrasound again once the stethoscope is armed", 1, "btn1", 0.5},
        {"ultrasound again right after its tap", 1, "btn1", -1},
        {"stethoscope again right after its tap", 2, "btn2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mother m;
        for (int tool = 0; tool < c.before; ++tool) {
            m.armed(tool);
            m.tapTool(tool);
        }
        if (c.wait >= 0) {
            ASSERT_TRUE(m.run.run(std::string("wait-for event anim node=") + kRoot + " name=btn" +
                                  std::to_string(c.before + 1) + "Anim 20"));
            ASSERT_TRUE(m.run.run("wait " + std::to_string(c.wait)));
        }
        m.play(std::string("tap ") + c.target);
        ASSERT_TRUE(m.run.run("wait 1"));
        expectToolSteps(m, c.before >= 1, c.before >= 2);
        // A tool touched before its turn still answers when its turn comes.
        if (c.wait >= 0 && c.wait < 0.4) {
            m.tapTool(c.before);  // armed by now
            ASSERT_TRUE(m.run.run("wait 0.6"));
            expectToolSteps(m, 1, c.before == 1);
        }
    }
}

TEST(GamePlayScenceChildBirthTest, HomeDuringAPendingSequenceCancelsEveryLaterRow) {
    const checkup::HomeCase cases[] = {
        {"during the ultrasound",
         1,
         3,
         {effect("completion.mp3", 0), anim("popupAnim2", 0, "popup"), anim("btn2Move", 0, kRoot)}},
        {"during the birth, before the hand-over",
         2,
         7,
         {effect("mommy-treatment-scene/speaking/when-baby-appears.mp3", 0),
          event("scene", 0).with("name", "GamePlayScenceChildBirth1")}},
    };
    for (const checkup::HomeCase& c : cases) checkup::expectHomeCancelsLaterRows<Mother>(c, 16);
}

TEST(GamePlayScenceChildBirthTest, TheHandOverRacingATapOnNextBuildsAndShowsOneSceneOnly) {
    struct Case {
        const char* name;
        double next;  // the tap on next, this long after the stethoscope's tap
        const char* shown;
        const char* neverBuilt;
        const char* nextOfShown;  // where the shown screen's next button leads
    };
    const Case cases[] = {
        // The hand-over's row comes while next's fade runs: the switch it asks for is dropped.
        {"next just before the hand-over", 11.3, "GamePlayScenceBabyFirstDay", "GamePlayScenceChildBirth1",
         "GamePlayScenceBabySpa"},
        // The hand-over's fade has begun: no touch reaches either scene.
        {"next just after the hand-over", 11.6, "GamePlayScenceChildBirth1", "GamePlayScenceBabyFirstDay",
         "GamePlayScenceBabyFirstDay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mother m;
        m.armed(0);
        m.tapTool(0);
        m.armed(1);
        size_t mark = m.mark();
        double tapped = m.tapTool(1);
        waitUntil(m, tapped, c.next - kFrameSeconds);
        m.play("tap next");
        ASSERT_TRUE(m.run.run(std::string("wait-for scene ") + c.shown + " 2\nwait 3"));
        EXPECT_EQ(m.screen(), c.shown);
        auto& t = m.run.trace();
        EXPECT_EQ(t.count("scene", {{"name", c.neverBuilt}}, mark), 0u);
        // One scene was built after the stethoscope's tap: one initialisation of an ad cover.
        EXPECT_EQ(t.count("setting", {{"key", "isOnLoading"}, {"value", "true"}}, mark), 1u);
        EXPECT_EQ(t.count("scene", {{"phase", "enter"}}, mark), 1u);
        // The screen shown answers touches: its next button leads on.
        ASSERT_TRUE(m.run.run("tap next\nwait-for scene " + std::string(c.nextOfShown) + " 2"));
    }
}

}  // namespace
