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

// The mother's check-up on its own, effects on (as every launch leaves them).
class Mother {
public:
    explicit Mother(long seed = 1) : run({.launch = false, .seed = seed}) {
        engine::clearMissingReports();
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlayScenceChildBirth::createScene());
        EXPECT_TRUE(run.run("wait-for scene GamePlayScenceChildBirth 5"));
        ready = run.timeOf("scene", {{"name", "GamePlayScenceChildBirth"}, {"phase", "ready"}});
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
    {5, "effect", effect("completion.mp3")},
    {5, "effect-stop-all", {}},
    {6, "anim", anim(kRoot, "babyBirth")},
    {6, "effect", effect("mommy-treatment-scene/baby-appears.mp3")},
    {8.5, "effect", effect("mommy-treatment-scene/speaking/when-baby-appears.mp3")},
    {11.5, "scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "enter"}}},
};

TEST(MothersCheckup, PlaysThroughTheHandOverIntoTheBabysCheckupAndItsLevelTwoFinish) {
    Mother m;
    m.armed(0);
    checkup::expectRows(m.run, 0, m.ready, kOpening);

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

    size_t entered = m.run.trace().size();
    for (size_t i = mark; i < m.run.trace().size(); ++i)
        if (m.run.trace().at(i).ev == "scene" &&
            m.run.trace().at(i).field("name") == "GamePlayScenceChildBirth1" &&
            m.run.trace().at(i).field("phase") == "enter")
            entered = i;
    double babyReady =
        m.run.timeOf("scene", {{"name", "GamePlayScenceChildBirth1"}, {"phase", "ready"}}, mark);
    checkup::playBabysCheckup(m.run, entered, babyReady);

    // The overlay's refresh replays level 2, which is the mother's check-up.
    ASSERT_TRUE(m.run.run("wait 0.5\ntap levelUpMenu/bg/refresh\nwait-for scene GamePlayScenceChildBirth 2"));
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

}  // namespace
