// The baby's check-up played as a child plays it, from its own entry: stethoscope, weight
// machine, height scale and the level-2 finish; then the taps out of turn, the eyes while the baby
// is away and home while a sequence is pending.
#include <string>
#include <vector>

#include "tests/game/GamePlayScenceChildBirth1_play.h"

namespace {

using checkup::babyTools;
using checkup::waitUntil;

// The baby's check-up started with --scene once the launch has reached the main menu.
struct Baby : StoryPlay {
    Baby() : StoryPlay("GamePlayScenceChildBirth1") {}
    // Waits for the pulse that comes just before tool i is armed, then to the frame it is armed on:
    // a tap then answers.
    void armed(int tool) {
        EXPECT_TRUE(
            run.run("wait-for event anim node=btnLayer name=btn" + std::to_string(tool + 1) + "Anim 20"));
        EXPECT_TRUE(run.run("wait " + std::to_string(babyTools()[tool].armedAfterPulse)));
    }
    double tapTool(int tool) { return play(std::string("tap ") + babyTools()[tool].button); }
    // Each tool step has run this many times, as the trace shows it.
    void expectSteps(const std::vector<size_t>& times) {
        static const char* const kAnimation[3] = {"steleScopAnim", "WMAnim", "scaleAnim"};
        size_t taps = 0;
        for (int i = 0; i < 3; ++i) {
            std::string button = "btn" + std::to_string(i + 1);
            EXPECT_EQ(run.trace().count(
                          "anim", {{"node", "btnLayer"}, {"name", button + "MoveBack"}, {"loop", "false"}}),
                      times[i])
                << button;
            EXPECT_EQ(
                run.trace().count(
                    "anim", {{"node", babyTools()[i].layer}, {"name", kAnimation[i]}, {"loop", "false"}}),
                times[i])
                << button;
            taps += times[i];
        }
        EXPECT_EQ(run.trace().count("effect", {{"file", "selection.mp3"}, {"loop", "false"}}, begin), taps);
    }
};

TEST(GamePlayScenceChildBirth1Test,
     PlaysFromItsEntryToTheLevelTwoFinishWhoseRefreshLeadsToTheMothersCheckup) {
    Baby b;
    checkup::playBabysCheckup(b, b.begin, b.ready);
    ASSERT_TRUE(b.run.run("wait 0.5\ntap levelUpMenu/bg/refresh\nwait-for scene GamePlayScenceChildBirth 2"));
    b.expectStrictClean();
}

TEST(GamePlayScenceChildBirth1Test, AToolTouchedOutOfTurnDoesNothing) {
    struct Case {
        const char* name;
        int before;   // tool taps made first, each at its arming
        int target;   // then a tap on this tool ...
        double wait;  // ... this long after the pulse of the last button shown began (< 0: at once)
    };
    const Case cases[] = {
        // The stethoscope is armed 0.8 s after its pulse starts, 8.8 s into the opening.
        {"stethoscope while it pulses, before it is armed", 0, 0, 0.4},
        {"weight machine before the stethoscope's sequence has armed it", 1, 1, 0.2},
        {"height scale before the weighing's sequence has armed it", 2, 2, 0.2},
        {"stethoscope again once the weight machine is armed", 1, 0, 0.5},
        {"weight machine again right after its tap", 2, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Baby b;
        std::vector<size_t> times = {0, 0, 0};
        for (int tool = 0; tool < c.before; ++tool) {
            b.armed(tool);
            b.tapTool(tool);
            times[tool] = 1;
        }
        if (c.wait >= 0) {
            ASSERT_TRUE(b.run.run("wait-for event anim node=btnLayer name=btn" +
                                  std::to_string(c.before + 1) + "Anim 20"));
            ASSERT_TRUE(b.run.run("wait " + std::to_string(c.wait)));
        }
        b.tapTool(c.target);
        ASSERT_TRUE(b.run.run("wait 1.1"));
        b.expectSteps(times);
        // A tool touched before its turn still answers when its turn comes (by now).
        if (c.target == c.before) {
            b.tapTool(c.target);
            ASSERT_TRUE(b.run.run("wait 1.1"));
            times[c.target] = 1;
            b.expectSteps(times);
        }
    }
}

TEST(GamePlayScenceChildBirth1Test, TheEyeFollowsTheFingerWhileTheBabyIsAway) {
    Baby b;
    engine::Node* lens = engine::Driver::findPath("baby/babyBody_Bone/babyHead_Bone/BabyLenz_Bone/babyLenz");
    ASSERT_NE(lens, nullptr);
    const engine::Vec2 rest = lens->getPosition();
    b.armed(0);
    double tapped = b.tapTool(0);
    waitUntil(b, tapped, 2);
    ASSERT_FALSE(visible("baby"));
    ASSERT_TRUE(b.run.run("press 600,700"));
    EXPECT_GT(lens->getPosition().x, rest.x);
    EXPECT_GT(lens->getPosition().y, rest.y);
    ASSERT_TRUE(b.run.run("release 600,700"));
    EXPECT_EQ(lens->getPosition(), rest);
}

TEST(GamePlayScenceChildBirth1Test, HomeDuringAPendingSequenceCancelsEveryLaterRow) {
    const checkup::HomeCase cases[] = {
        {"while the baby is weighed",
         2,
         3,
         {effect("mommy-treatment-scene/speaking/baby-weight.mp3", 0), effect("ex_11.mp3", 0),
          anim("btn3Move", 0, "btnLayer")}},
        {"before the finish", 3, 6.5, {effect("congradulation.mp3", 0), anim("enter", 0, "levelUpMenu")}},
    };
    for (const checkup::HomeCase& c : cases) checkup::expectHomeCancelsLaterRows<Baby>(c, 14);
}

}  // namespace
