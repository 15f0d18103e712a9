// The mother's check-up played as a child plays it: the ultrasound, the stethoscope, the birth and
// the hand-over by itself to the baby's check-up, played on to its level-2 finish; then the taps
// out of turn, home while a sequence is pending, and the hand-over racing a tap on next.
#include <string>
#include <vector>

#include "scenes/GamePlayScenceChildBirth.h"
#include "tests/game/checkup_story.h"

namespace {

using checkup::anim;
using checkup::effect;
using checkup::kFrame;
using checkup::Row;

const char* const kRoot = "GamePlaySceneChildBirth";  // the scene timeline's node

// The mother's check-up started with --scene once the launch has reached the main menu.
class Mother {
public:
    explicit Mother(long seed = 1) : run({.seed = seed, .scene = "GamePlayScenceChildBirth"}) {
        engine::clearMissingReports();
        EXPECT_TRUE(run.run("wait-for scene GamePlayScenceChildBirth 20"));
        entered = checkup::entered(run, "GamePlayScenceChildBirth");
        ready = run.timeOf("scene", {{"name", "GamePlayScenceChildBirth"}, {"phase", "ready"}}, entered);
    }
    // Waits for the pulse that comes just before tool i is armed, then for the arming.
    void armed(int tool) {
        static const char* const pulse[2] = {"btn1Anim", "btn2Anim"};
        static const double after[2] = {0.4, 0.5};
        EXPECT_TRUE(
            run.run(std::string("wait-for event anim node=") + kRoot + " name=" + pulse[tool] + " 20"));
        EXPECT_TRUE(run.run("wait " + std::to_string(after[tool] + kFrame)));
    }
    double tapTool(int tool) { return checkup::tap(run, tool == 0 ? "btn1" : "btn2"); }
    std::string screen() { return run.stage()->runningScene()->screenName(); }

    GameRun run;
    size_t entered = 0;  // the trace index of the scene's entry
    double ready = -1;
};

const std::vector<Row> kOpening = {
    {0, "effect", effect("mommy-treatment-scene/speaking/start.mp3")},
    {1.6, "anim", anim("popup", "popupAnim1")},
    {2.3, "effect", effect("mommy-treatment-scene/speaking/pop1.mp3")},
    {5.9, "anim", anim(kRoot, "btn1Move")},
    {7.1, "anim", anim(kRoot, "btn1Anim", true)},
};

const std::vector<Row> kUltrasound = {
    {0, "effect", effect("selection.mp3")},
    {0, "anim", anim(kRoot, "btn1MoveBack")},
    {0.5, "anim", anim(kRoot, "AlterSoundAnim")},
    {0.5, "effect", effect("mommy-treatment-scene/altrasound.mp3", true)},
    {7.5, "effect-stop-all", {}},
    {8.5, "effect", effect("completion.mp3")},
    {8.5, "particle", checkup::burst()},
    {9.5, "anim", anim("popup", "popupAnim2")},
    {10, "effect", effect("mommy-treatment-scene/speaking/pop2.mp3")},
    {13.7, "anim", anim(kRoot, "btn2Move")},
    {14.7, "anim", anim(kRoot, "btn2Anim", true)},
};

const std::vector<Row> kStethoscope = {
    {0, "effect", effect("selection.mp3")},
    {0, "anim", anim(kRoot, "btn2MoveBack")},
    {0.5, "anim", anim(kRoot, "StelescopAnim")},
    {0.5, "effect", effect("mommy-treatment-scene/stethoscope.wav", true)},
    {5, "particle", checkup::burst()},
    {5, "effect", effect("completion.mp3")},
    {5, "effect-stop-all", {}},
    {6, "anim", anim(kRoot, "babyBirth")},
    {6, "effect", effect("mommy-treatment-scene/baby-appears.mp3")},
    {8.5, "particle", checkup::burst()},
    {8.5, "effect", effect("mommy-treatment-scene/speaking/when-baby-appears.mp3")},
    {11.5, "particle", checkup::burst()},
    {11.5, "scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "enter"}}},
};

TEST(MothersCheckup, PlaysThroughTheHandOverIntoTheBabysCheckupAndItsLevelTwoFinish) {
    Mother m;
    m.armed(0);
    checkup::expectRows(m.run, m.entered, m.ready, kOpening);

    size_t mark = m.run.trace().size();
    double tapped = m.tapTool(0);
    m.armed(1);
    checkup::expectRows(m.run, mark, tapped, kUltrasound);

    mark = m.run.trace().size();
    tapped = m.tapTool(1);
    checkup::waitUntil(m.run, tapped, 8.4);
    EXPECT_FALSE(checkup::shown("momy/childBone"));
    checkup::waitUntil(m.run, tapped, 8.5);
    EXPECT_TRUE(checkup::shown("momy/childBone"));
    ASSERT_TRUE(m.run.run("wait-for scene GamePlayScenceChildBirth1 13"));
    checkup::expectRows(m.run, mark, tapped, kStethoscope);
    // "completion.mp3" and the stop of every effect are one row, in that order: the looping
    // stethoscope ends there, and so does the completion sound just started.
    auto completion = m.run.trace().find("effect", effect("completion.mp3"), mark);
    auto stopAll = m.run.trace().find("effect-stop-all", {}, mark);
    ASSERT_FALSE(completion.empty());
    ASSERT_FALSE(stopAll.empty());
    EXPECT_EQ(completion.front()->t, stopAll.front()->t);
    EXPECT_LT(completion.front(), stopAll.front());
    // The hand-over needs no tap.
    EXPECT_EQ(m.run.trace().count("touch", {{"phase", "began"}}, mark), 1u);

    size_t entered = checkup::entered(m.run, "GamePlayScenceChildBirth1", mark);
    double babyReady =
        m.run.timeOf("scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "ready"}}, mark);
    checkup::playBabysCheckup(m.run, entered, babyReady);

    // The overlay's refresh replays level 2, which is the mother's check-up.
    ASSERT_TRUE(m.run.run("wait 0.5\ntap levelUpMenu/bg/refresh\nwait-for scene GamePlayScenceChildBirth 2"));
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

// How many times each tool step has run, as the trace shows it.
void expectToolSteps(Mother& m, size_t ultrasounds, size_t stethoscopes) {
    auto& t = m.run.trace();
    EXPECT_EQ(t.count("anim", anim(kRoot, "btn1MoveBack"), m.entered), ultrasounds);
    EXPECT_EQ(t.count("anim", anim(kRoot, "AlterSoundAnim"), m.entered), ultrasounds);
    EXPECT_EQ(t.count("anim", anim(kRoot, "btn2MoveBack"), m.entered), stethoscopes);
    EXPECT_EQ(t.count("anim", anim(kRoot, "StelescopAnim"), m.entered), stethoscopes);
    EXPECT_EQ(t.count("effect", effect("selection.mp3"), m.entered), ultrasounds + stethoscopes);
}

TEST(MothersCheckup, AToolTouchedOutOfTurnDoesNothing) {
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
        {"ultrasound again once the stethoscope is armed", 1, "btn1", 0.5 + kFrame},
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
        checkup::tap(m.run, c.target);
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

TEST(MothersCheckup, HomeDuringAPendingSequenceCancelsEveryLaterRow) {
    struct Case {
        const char* name;
        int tools;     // tool taps made first, each at its arming
        double after;  // home this long after the last of them
        std::vector<Row> never;
    };
    const Case cases[] = {
        {"during the ultrasound",
         1,
         3,
         {{0, "effect", effect("completion.mp3")},
          {0, "anim", anim("popup", "popupAnim2")},
          {0, "anim", anim(kRoot, "btn2Move")}}},
        {"during the birth, before the hand-over",
         2,
         7,
         {{0, "effect", effect("mommy-treatment-scene/speaking/when-baby-appears.mp3")},
          {0, "scene", {{"name", "GamePlayScenceChildBirth1"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mother m;
        double tapped = -1;
        for (int tool = 0; tool < c.tools; ++tool) {
            m.armed(tool);
            tapped = m.tapTool(tool);
        }
        checkup::waitUntil(m.run, tapped, c.after);
        size_t mark = m.run.trace().size();
        checkup::tap(m.run, "home");
        ASSERT_TRUE(m.run.run("wait-for scene GamePlaySceneSelection 2\nwait 16"));
        for (const Row& row : c.never) EXPECT_EQ(m.run.trace().count(row.ev, row.match, mark), 0u) << row.ev;
        EXPECT_EQ(m.screen(), "GamePlaySceneSelection");
    }
}

TEST(MothersCheckup, TheHandOverRacingATapOnNextBuildsAndShowsOneSceneOnly) {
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
        size_t mark = m.run.trace().size();
        double tapped = m.tapTool(1);
        checkup::waitUntil(m.run, tapped, c.next - kFrame);
        checkup::tap(m.run, "next");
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
