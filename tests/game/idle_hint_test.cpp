// The idle hint of the stories: a hand over the armed target doing its gesture 6 s after the
// child could act and no target took a touch, again 10 s later, then every 15 s; gone on back and
// on the take.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/trace.h"
#include "engine/platform/targets.h"
#include "scenes/IdleHint.h"
#include "scenes/Stories.h"
#include "shell/Screens.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Vec2;

// The fingertip of the hint's hand in design coordinates.
Vec2 fingertip() {
    engine::Node* finger = engine::Driver::findPath("hint/hintHand/way/hand/keep/turn/finger");
    EXPECT_NE(finger, nullptr);
    return finger ? finger->getParent()->localToWorld(finger->getPosition()) : Vec2{};
}

bool hintShown() {
    engine::Node* hint = engine::Driver::findPath("hint");
    return hint && hint->isVisibleInTree();
}

Vec2 middle(const engine::Rect& r) {
    return {r.getMidX(), r.getMidY()};
}

struct Case {
    const char* scene;
    const char* reach;    // driver lines after the story is ready: the target is armed, the cover gone
    const char* node;     // the target the hint shows
    const char* gesture;  // its gesture
    const char* prompt;   // the prompt that armed it, spoken with every hint ("" = none)
    const char* take;     // a touch the target takes
};

class IdleHints : public ::testing::TestWithParam<Case> {};

TEST_P(IdleHints, ShowTheGestureAt6sAgain10sLaterThenEvery15sAndEndOnTheTake) {
    const Case& c = GetParam();
    StoryPlay s(c.scene, {.hints = "on"});
    ASSERT_TRUE(s.run.run(c.reach));
    auto armings = s.run.trace().find("armed", {{"node", c.node}});
    ASSERT_FALSE(armings.empty());
    const double armed = armings.back()->t;
    size_t from = s.mark();

    // The hint's frame: the hand on the target, its gesture's animation, the prompt once more.
    ASSERT_TRUE(s.run.run(std::string("wait-for event hint node=") + c.node + " 10"));
    EXPECT_NEAR(s.run.stage()->getGameTime(), onFrame(armed + 6), kSameFrame);
    EXPECT_TRUE(hintShown());
    engine::Expectations* e = engine::Expectations::ofRunningScene();
    ASSERT_NE(e, nullptr);
    engine::ExpectedTarget target;
    for (const engine::ExpectedTarget& t : e->expectedTargets())
        if (t.node->getName() == c.node) target = t;
    ASSERT_NE(target.node, nullptr);
    Vec2 start = std::string(c.gesture) == "rub" ? middle(target.area) : middle(target.box);
    EXPECT_NEAR(fingertip().x, start.x, 1);
    EXPECT_NEAR(fingertip().y, start.y, 1);
    EXPECT_EQ(s.run.trace().count("anim", {{"node", "hintHand"}, {"name", c.gesture}}, from), 1u);
    if (*c.prompt) {
        EXPECT_EQ(s.effects(c.prompt, from), 1u);
    }
    if (std::string(c.gesture) == "drag") {
        // Along the way: at the end of the carry the fingertip is on the place.
        ASSERT_TRUE(s.run.run("wait 2.2"));
        EXPECT_NEAR(fingertip().x, target.place.getMidX(), 1);
        EXPECT_NEAR(fingertip().y, target.place.getMidY(), 1);
    }

    // Again 10 s later, then 15 s after that; each plays out and is gone before the next.
    s.waitToFrame(armed, 15.9);
    EXPECT_FALSE(hintShown());
    s.waitToFrame(armed, 31.2);
    auto hints = s.run.trace().find("hint", {}, from);
    ASSERT_EQ(hints.size(), 3u);
    const double after[] = {6, 16, 31};
    for (size_t i = 0; i < hints.size(); ++i) {
        EXPECT_NEAR(hints[i]->t, onFrame(armed + after[i]), kSameFrame) << "hint " << i;
        EXPECT_EQ(hints[i]->field("node"), c.node);
        EXPECT_EQ(hints[i]->field("gesture"), c.gesture);
    }

    // Back (the exit dialog) ends a hint at once; the next comes when the dialog has closed.
    ASSERT_TRUE(s.run.run("wait-for event hint 16"));
    EXPECT_TRUE(hintShown());
    ASSERT_TRUE(s.run.run("back"));
    EXPECT_FALSE(hintShown());
    ASSERT_TRUE(s.run.run("back\nwait-for event hint 17"));

    // The take ends a hint at once.
    EXPECT_TRUE(hintShown());
    size_t take = s.mark();
    ASSERT_TRUE(s.run.run(c.take));
    EXPECT_GE(s.run.trace().count("disarmed", {{"node", c.node}}, take) +
                  (std::string(c.gesture) == "rub" ? 1u : 0u),
              1u);
    EXPECT_FALSE(hintShown());
}

INSTANTIATE_TEST_SUITE_P(
    EachGesture, IdleHints,
    ::testing::Values(
        // The zoo's ticket counter, armed 3.5 s after the mother's tap, its popup prompt spoken again.
        Case{"GamePlayScenceZoo", "wait-for armed mommy 20\nwait 7\ntap mommy\nwait-for armed counter 5", "counter",
             "tap", "trip-to-zoo/speaking/popup.mp3", "tap counter"},
        // Room cleaning's first broken thing, to the bin (three are armed; the first is shown).
        Case{"GamePlayScenceBabyFirstDay", "wait-for armed item1 20", "item1", "drag",
             "room-cleaning/speaking/popup.mp3", "drag item1 dmgBasket 10"},
        // The spa's soap, rubbed over the baby's face once its button is tapped.
        Case{"GamePlayScenceBabySpa", "wait-for armed btn1 20\nwait 7\ntap btn1\nwait-for armed item1 1", "item1",
             "rub", "", "rub item1 faceSoap 10"}),
    [](const auto& info) { return std::string(info.param.gesture); });

// Hints come only when they are on: `--hints` over the stored setting "hints", on when absent.
TEST(IdleHintSwitch, TheOptionOverridesTheStoredSettingWhichIsOnWhenAbsent) {
    struct Switch {
        const char* option;  // "" = not given
        int stored;          // -1 = absent
        bool hints;
    } cases[] = {{"", -1, true}, {"", 0, false}, {"off", 1, false}, {"on", 0, true}};
    for (const Switch& w : cases) {
        SCOPED_TRACE(std::string("--hints ") + w.option + ", stored " + std::to_string(w.stored));
        StoryPlay s("GamePlayScenceZoo", {.hints = w.option});
        if (w.stored >= 0) s.run.settings()->writeBool("hints", w.stored == 1);
        ASSERT_TRUE(s.run.run("wait-for armed mommy 20\nwait 20"));
        EXPECT_EQ(s.run.trace().count("hint") > 0, w.hints);
        EXPECT_EQ(IdleHint::enabled(), w.hints);
    }
}

}  // namespace

namespace {

// In each of the twelve stories an idle child gets a hint on the first target armed, with its
// gesture, 6 s after the target was armed and the child could act (the ad cover gone), or as soon
// after as the story's spoken prompt has ended. (The exact 6 s, 10 s and 15 s: IdleHints above.)
TEST(IdleHintEveryStory, AnIdleChildIsShownTheFirstTargetWithItsGesture) {
    int played = 0;
    for (const StoryEntry& story : ::stories()) {
        const std::string name = story.className;
        SCOPED_TRACE(name);
        ++played;
        StoryPlay s(name, {.hints = "on"});
        ASSERT_TRUE(s.run.run("wait-for event hint 40"));
        auto armings = s.run.trace().find("armed", {}, s.begin);
        auto hints = s.run.trace().find("hint", {}, s.begin);
        ASSERT_FALSE(armings.empty());
        ASSERT_EQ(hints.size(), 1u);
        const engine::TraceEvent* hint = hints.front();
        // The target shown is armed now, with that gesture.
        engine::Expectations* e = engine::Expectations::ofRunningScene();
        ASSERT_NE(e, nullptr);
        bool shownArmed = false;
        for (const engine::ExpectedTarget& t : e->expectedTargets())
            shownArmed = shownArmed || (t.node->getName() == hint->field("node") &&
                                        engine::gestureName(t.gesture) == hint->field("gesture"));
        EXPECT_TRUE(shownArmed) << hint->toJson();
        // Never before 6 s after the arming; later by the time the ad cover stayed up (at most 6.2 s
        // after the story was built) and the spoken prompt went on.
        EXPECT_GE(hint->t, onFrame(armings.back()->t + 6) - kSameFrame) << hint->toJson();
        EXPECT_LE(hint->t, armings.back()->t + 6 + 12) << hint->toJson();
        EXPECT_TRUE(hintShown());
    }
    EXPECT_EQ(played, 12);
}

}  // namespace

namespace {

// A hint only shows and speaks: with hints on or off the same idle play arms, takes, writes the
// same settings (the touch gate) and plays the story's own animations on the same frames.
TEST(IdleHintChangesNothing, TheStoryRunsTheSameWithHintsOnAndOff) {
    const std::string play =
        "wait-for armed mommy 20\nwait 25\ntap mommy\nwait-for armed counter 5\nwait 40\ntap counter\n"
        "wait-for armed splash/tBtn1 5\nwait 20\ntap splash/tBtn1\nwait 10";
    auto story = [&](const char* hints) {
        StoryPlay s("GamePlayScenceZoo", {.hints = hints});
        EXPECT_TRUE(s.run.run(play));
        std::vector<std::string> out;
        for (size_t i = s.begin; i < s.run.trace().size(); ++i) {
            const engine::TraceEvent& e = s.run.trace().at(i);
            bool story = e.ev == "armed" || e.ev == "disarmed" || e.ev == "setting" || e.ev == "scene" ||
                         (e.ev == "anim" && e.field("node") != "hintHand");
            if (story) out.push_back(std::to_string(e.t) + " " + e.toJson());
        }
        return std::make_pair(out, s.run.trace().count("hint", {}, s.begin));
    };
    auto [on, hintsOn] = story("on");
    auto [off, hintsOff] = story("off");
    EXPECT_GE(hintsOn, 6u);
    EXPECT_EQ(hintsOff, 0u);
    EXPECT_GT(on.size(), 20u);
    EXPECT_EQ(on, off);
}

}  // namespace
