// The trip to the zoo, played as a child would: the mother, the ticket counter, three stamped
// tickets, the mother again and four taps in the zoo, to the level-up overlay at level 8.
#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

StoryPlay zooTrip() {
    return StoryPlay("GamePlayScenceZoo");
}

struct Tap {
    std::string target;
    double armedAt;  // seconds from the tap to the frame the next target is armed on
    std::vector<Expect> rows;
};

std::vector<Tap> theTrip() {
    std::vector<Tap> taps = {
        {"mommy",
         3.5,
         {effect("selection.mp3", 0), anim("popup1", 0.1), effect("trip-to-zoo/speaking/popup.mp3", 0.1),
          effect("completion.mp3", 3.5), burst(3.5), anim("handPoint2", 3.5)}},
        {"counter",
         1.2,
         {anim("SplashShown", 0.1), effect("trip-to-zoo/speaking/buy-tickets.mp3", 0.7),
          effect("completion.mp3", 1.2), burst(1.2), anim("tickBtnBlink1", 1.2)}},
    };
    for (int n = 1; n <= 3; ++n) {
        std::string k = std::to_string(n);
        taps.push_back({"splash/tBtn" + k,
                        1.7,
                        {anim("ticketAnim" + k, 0.1), effect("trip-to-zoo/stamp-apply.mp3", 0.1),
                         anim("tickBlink" + k, 1.7)}});
        if (n < 3)
            taps.push_back({"splash/ticket" + k,
                            0.7,
                            {anim("tickMoveBack" + k, 0.1), effect("completion.mp3", 0.7), burst(0.7),
                             anim("tickBtnBlink" + std::to_string(n + 1), 0.7)}});
        else
            taps.push_back({"splash/ticket3",
                            2.1,
                            {anim("tickMoveBack3", 0.1), effect("completion.mp3", 1.9), burst(1.9),
                             anim("splashMoveBack", 1.9)}});
    }
    taps.push_back(
        {"mommy",
         5.2,
         {anim("animation0", 0.1), effect("completion.mp3", 3.5), burst(3.5), anim("parientMove", 4.0, "zoo"),
          effect("trip-to-zoo/speaking/in middle-of-zoo.mp3", 5.2), anim("handAnim", 5.2)}});
    taps.push_back({"zoo",
                    3.6,
                    {anim("bgAnim1", 0.1), effect("trip-to-zoo/taking-step.mp3", 0.1),
                     effect("completion.mp3", 3.1), burst(3.1), anim("handAnim2", 3.6)}});
    taps.push_back(
        {"zoo",
         4.0,
         {anim("bgAnim2", 0.1), effect("trip-to-zoo/taking-step.mp3", 0.1), effect("completion.mp3", 3.5),
          burst(3.5), anim("handAnim3", 4.0), effect("trip-to-zoo/speaking/give-food-to-tiger.mp3", 4.0)}});
    taps.push_back({"zoo",
                    2.6,
                    {anim("Item1Move", 0.1), effect("trip-to-zoo/eat2.mp3", 0.1),
                     effect("completion.mp3", 2.1), burst(2.1), anim("handAnim4", 2.6)}});
    taps.push_back(
        {"zoo",
         3.8,  // the finish's rows and a second of the overlay
         {anim("Item2Move", 0.1), effect("trip-to-zoo/eat2.mp3", 0.1), effect("completion.mp3", 2.3),
          burst(2.3), effect("completion.mp3", 2.8), effect("congradulation.mp3", 2.8), burst(2.8)}});
    return taps;
}

TEST(GamePlayScenceZooTest, PlaysFromTheEntryToTheLevelUpAtLevel8) {
    StoryPlay s = zooTrip();
    s.waitToFrame(s.ready, 2.3);  // the mother is armed: the first tap comes on that frame
    s.expectRows(s.ready,
                 {effect("trip-to-zoo/speaking/start.mp3", 0), anim("parentMove", 0.8),
                  anim("mommyAnim", 2.1, "mommy"), anim("dadyAnim", 2.1, "dad"), anim("handPoint1", 2.1)},
                 s.begin, "entry");
    // Each tap comes on the very frame its target is armed; the base lists it as the one armed
    // target then, traces it armed on that frame and disarmed by the tap.
    double armedAt = s.ready + 2.3;
    size_t armedFrom = s.begin;
    for (const Tap& tap : theTrip()) {
        const std::string node = tap.target.substr(tap.target.rfind('/') + 1);
        EXPECT_EQ(s.armedNames(), std::vector<std::string>{node}) << tap.target;
        size_t m = s.mark();
        double t = s.play("tap " + tap.target);
        s.expectArmed(node, "tap", armedAt, t, armedFrom, tap.target);
        EXPECT_EQ(s.run.trace().count("armed", {}, m), 0u)
            << tap.target << ": nothing armed by the tap itself";
        s.waitToFrame(t, tap.armedAt);
        s.expectRows(t, tap.rows, m, tap.target);
        EXPECT_EQ(s.effects("selection.mp3", m), 1u) << tap.target;
        armedAt = t + tap.armedAt;
        armedFrom = m;
    }
    EXPECT_TRUE(s.armedNames().empty());
    EXPECT_TRUE(showsLevel(8));
    s.expectStrictClean();
}

}  // namespace

namespace {

// Taps on nodes whose turn it is not do nothing: before the entry has armed the mother, while the
// popup shows, stamp buttons and tickets out of order, and zoo taps faster than the steps.
TEST(GamePlayScenceZooTest, TapsOutOfTurnDoNothingAndEachStepRunsOnce) {
    StoryPlay s = zooTrip();
    s.waitToFrame(s.ready, 2.3 - kFrameSeconds);  // the frame before the entry arms the mother
    struct Case {
        std::string before;  // driver lines that bring the story to the moment
        std::vector<std::string> taps;
    };
    const std::vector<Case> cases = {
        {"# just before the mother is armed", {"mommy", "counter", "zoo", "splash/tBtn1"}},
        {"tap mommy\nwait 1", {"mommy", "counter"}},
        {"wait-for event anim name=handPoint2\ntap counter\nwait-for event anim name=tickBtnBlink1\nwait 0.1",
         {"splash/tBtn2", "splash/tBtn3", "splash/ticket1", "mommy"}},
        {"tap splash/tBtn1\nwait-for event anim name=tickBlink1\nwait 0.1",
         {"splash/ticket2", "splash/tBtn2"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(s.run.run(c.before));
        size_t m = s.mark();
        for (const std::string& t : c.taps) ASSERT_TRUE(s.run.run("tap " + t));
        EXPECT_EQ(s.effects("selection.mp3", m), 0u) << c.before;
        EXPECT_EQ(s.run.trace().count("anim", {}, m), 0u) << c.before;
    }
}

TEST(GamePlayScenceZooTest, EachZooTapFiresOnceAndHomeCancelsThePendingRows) {
    StoryPlay s = zooTrip();
    ASSERT_TRUE(s.run.run("wait-for event anim name=handPoint1\nwait 0.3"));
    for (const Tap& tap : theTrip()) {
        if (tap.target == "zoo") break;
        s.waitToFrame(s.play("tap " + tap.target), tap.armedAt);
    }
    size_t m = s.mark();
    ASSERT_TRUE(s.run.run("tap zoo\ntap zoo\nwait 1\ntap zoo\nwait 1"));
    EXPECT_EQ(s.anims("bgAnim1", m), 1u);
    EXPECT_EQ(s.effects("selection.mp3", m), 1u);
    m = s.mark();
    ASSERT_TRUE(s.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 4"));
    EXPECT_EQ(s.effects("completion.mp3", m), 0u);
    EXPECT_EQ(s.anims("handAnim2", m), 0u);
    EXPECT_EQ(s.run.trace().count("armed", {}, m), 0u) << "a step pending when home left armed a target";
}

// A target armed when the scene is left is disarmed on the frame of the tap that leaves.
TEST(GamePlayScenceZooTest, LeavingDisarmsTheArmedTarget) {
    StoryPlay s = zooTrip();
    s.waitToFrame(s.ready, 2.3);
    ASSERT_EQ(s.armedNames(), std::vector<std::string>{"mommy"});
    size_t m = s.mark();
    double t = s.play("tap home\nwait-for scene GamePlaySceneSelection 2");
    s.expectRows(t, {event("disarmed", 0).with("node", "mommy")}, m, "home", StoryPlay::Once);
}

}  // namespace
