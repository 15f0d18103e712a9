// Cooking and eating played as a child plays it: five groceries into the trolley, the stove, the jug
// and two plates in the kitchen, five foods for the baby, through to the level-up overlay.
#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

const char* const kScene = "GamePlayScenceShoping";
const char* const kRoot = "GamePlaySceneMShoping";

bool shownAt(const char* path, engine::Vec2 at) {
    engine::Node* node = Driver::findPath(path);
    return node && node->isVisible() && node->getPosition() == at;
}
// Plays the opening until the first grocery can be taken.
void toTheShelf(StoryPlay& s) {
    ASSERT_TRUE(s.run.run("wait-for event anim name=popupAnim1\nwait 4.0"));
}
// Puts all five groceries into the trolley and waits until the stove can be tapped.
void toTheStove(StoryPlay& s) {
    toTheShelf(s);
    for (int n = 1; n <= 5; ++n) {
        std::string item = "item" + std::to_string(n);
        ASSERT_TRUE(s.run.run("drag " + item + " troly\nwait-for event effect file=completion.mp3 3"));
    }
    ASSERT_TRUE(s.run.run("wait-for event anim name=clickAnim 6"));
}

// A tap and the rows it starts; the next tap is accepted once `armedBy` starts.
struct Tap {
    const char* target;
    const char* armedBy;
    std::vector<Expect> rows;
};

TEST(GamePlayScenceShopingTest, PlaysFromTheEntryToTheLevelUpOverlay) {
    StoryPlay s(kScene);
    toTheShelf(s);
    s.expectRows(s.ready,
                 {anim("girlMove", 1.6, kRoot), effect("eating-scene/speaking/popup.mp3", 2.9),
                  anim("popupAnim1", 2.9, "pop")},
                 s.begin, "opening", StoryPlay::Once);

    // Shopping: each grocery is placed on the move that brings it onto the trolley. It is armed as a
    // drag to the trolley (the first on the frame the opening offers it, each next one 0.5 s after
    // the one before is placed) and disarmed on the placing move.
    double offered = s.ready + 6.9;
    size_t offeredFrom = s.begin;
    const engine::Rect trolley = Driver::findPath("troly")->getBoundingBox();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        std::string item = "item" + std::to_string(n);
        EXPECT_EQ(s.armedNames(), std::vector<std::string>{item});
        size_t from = s.mark();
        ASSERT_TRUE(s.run.run("drag " + item + " troly"));
        double placed = s.run.timeOf("effect", {{"file", "eating-scene/put-items-in-basket.mp3"}}, from);
        ASSERT_GE(placed, 0);
        s.expectArmed(item, "drag", offered, placed, offeredFrom, item);
        auto armed = s.run.trace().find("armed", {{"node", item}}, offeredFrom);
        ASSERT_EQ(armed.size(), 1u);
        EXPECT_EQ(StoryPlay::boxField(armed[0], "place"), trolley);
        offered = placed + 0.5;
        offeredFrom = from;
        EXPECT_FALSE(visible(item));
        std::vector<Expect> rows = {anim(item + "Anim", 0, kRoot)};
        if (n < 5) {
            ASSERT_TRUE(s.run.run("wait-for event effect file=completion.mp3 2"));
            rows.insert(rows.end(), {burst(0.5), effect("completion.mp3", 0.5)});
        } else {
            ASSERT_TRUE(s.run.run("wait-for event anim name=clickAnim 8"));
            rows.insert(
                rows.end(),
                {burst(1.8), effect("completion.mp3", 1.8), anim("girlMoveBack", 1.8, kRoot),
                 effect("eating-scene/speaking/start-cooking.mp3", 3.9), anim("KitchAnim1", 3.9, "kitchenL"),
                 effect("eating-scene/speaking/turn-on.mp3", 6.1), anim("clickAnim", 6.1, "kitchenL")});
        }
        s.expectRows(placed, rows, from, item, StoryPlay::Once);
    }
    EXPECT_TRUE(visible("kitchenL"));

    // Cooking: the stove, the jug and the two plates, each armed when its hint starts.
    const std::vector<Tap> kitchen = {
        {"stove",
         "jugAnim",
         {effect("eating-scene/stove-1.mp3", 0).with("loop", "true"), anim("fripanAnim", 0, "kitchenL"),
          anim("fireAnim", 1.0, "fire"), burst(1.3), effect("completion.mp3", 1.3),
          effect("eating-scene/speaking/water-put.mp3", 1.3), anim("jugAnim", 1.3, "kitchenL")}},
        {"plate1",
         "plate1Anim",
         {anim("jugMove", 0, "kitchenL"), effect("eating-scene/pouring-liquid.mp3", 0.5), burst(3.5),
          effect("completion.mp3", 3.5), anim("plate1Anim", 3.5, "kitchenL")}},
        {"plate2",
         "plate2Anim",
         {anim("plate1Move", 0, "kitchenL"), effect("eating-scene/nugets-put-in-bowl.mp3", 0.6), burst(2.2),
          effect("completion.mp3", 2.2), anim("plate2Anim", 2.2, "kitchenL")}},
        {"plate3",
         "handAnim1",
         {anim("plate2Move", 0, "kitchenL"), effect("eating-scene/nugets-put-in-bowl.mp3", 0.6),
          anim("spoonAnim", 2.2, "kitchenL"), burst(3.2), effect("completion.mp3", 3.2),
          anim("popupAnim2", 5.7, "pop"), effect("eating-scene/pop1.mp3", 5.7), event("effect-stop-all", 7.7),
          anim("ELAnim", 7.7, "eatingL"), effect("eating-scene/speaking/babt-start-eating.mp3", 8.7),
          anim("handAnim1", 8.7, "eatingL")}},
    };
    size_t stoveOn = s.mark();
    for (const Tap& t : kitchen) {
        SCOPED_TRACE(t.target);
        size_t from = s.mark();
        double tapped =
            s.play(std::string("tap ") + t.target + "\nwait-for event anim name=" + t.armedBy + " 10");
        s.expectRows(tapped, t.rows, from, t.target, StoryPlay::Once);
        EXPECT_ON_FRAME(s.run.timeOf("effect", {{"file", "selection.mp3"}}, from), tapped, 0);
    }
    // The frying sound loops from the stove until the eating layer is shown.
    EXPECT_EQ(s.run.trace().count("effect-stop-all", {}, stoveOn), 1u);
    EXPECT_TRUE(visible("eatingL"));

    // Eating: five foods, each offered with the hand pointing at it.
    const std::vector<Tap> foods = {
        {"eatingL/bg/item1",
         "handAnim2",
         {anim("item1Anim", 0, "eatingL"), anim("BabyLIpsing", 0.5, "Baby"),
          effect("eating-scene/eat1.mp3", 0.5), anim("babyBreathAnim", 3.0, "Baby"),
          anim("handAnim2", 3.0, "eatingL"), burst(3.0), effect("completion.mp3", 3.0)}},
        {"eatingL/bg/item2",
         "handAnim3",
         {anim("item2Anim", 0, "eatingL"), anim("BabyLIpsing", 0.5, "Baby"),
          effect("eating-scene/eat2.mp3", 0.5), anim("handAnim3", 2.3, "eatingL"),
          anim("babyBreathAnim", 2.3, "Baby"), burst(2.3), effect("completion.mp3", 2.3)}},
        {"eatingL/bg/item3",
         "handAnim4",
         {anim("item3Anim", 0, "eatingL"), anim("BabyLIpsing", 0.5, "Baby"),
          effect("eating-scene/eat2.mp3", 0.5), anim("handAnim4", 2.3, "eatingL"),
          anim("babyBreathAnim", 2.3, "Baby"), burst(2.3), effect("completion.mp3", 2.3)}},
        {"eatingL/bg/item4",
         "handAnim5",
         {anim("item4Anim", 0, "eatingL"), anim("BabyLIpsing", 0.5, "Baby"),
          effect("eating-scene/drink.mp3", 0.5), event("effect-stop-all", 2.2),
          anim("babyBreathAnim", 2.2, "Baby"), anim("handAnim5", 2.2, "eatingL"), burst(2.2),
          effect("completion.mp3", 2.2)}},
        {"eatingL/bg/item5",
         "babyBreathAnim",
         {anim("item5Anim", 0, "eatingL"), anim("BabyLIpsing", 0.5, "Baby"),
          effect("eating-scene/drink.mp3", 0.5), event("effect-stop-all", 2.2),
          anim("babyBreathAnim", 2.2, "Baby"), burst(2.2), effect("completion.mp3", 2.2),
          effect("congradulation.mp3", 3.9)}},
    };
    for (const Tap& t : foods) {
        SCOPED_TRACE(t.target);
        size_t from = s.mark();
        double tapped =
            s.play(std::string("tap ") + t.target + "\nwait-for event anim name=" + t.armedBy + " 5");
        if (t.target == foods.back().target) {
            ASSERT_TRUE(s.run.run("wait-for event effect file=congradulation.mp3 3"));
        }
        s.expectRows(tapped, t.rows, from, t.target);
    }
    EXPECT_EQ(s.effects("eating-scene/eat1.mp3", 0), 1u);

    ASSERT_TRUE(s.run.run("wait 0.5"));
    EXPECT_TRUE(showsLevel(5));
    s.expectStrictClean();
}

// Touches at targets whose turn has not come (or has gone): nothing of their step happens.
TEST(GamePlayScenceShopingTest, TargetsOutOfTurnDoNothing) {
    enum Stage { Opening, Shelf, Stove };
    struct Case {
        const char* name;
        Stage stage;
        const char* touches;
        Expect never;       // of the step the touch would start again
        size_t before = 0;  // how often it came before the touch (from the step's own turn)
    };
    const Case cases[] = {
        {"the first grocery before it pulses", Opening, "wait 4\ndrag item1 troly",
         effect("eating-scene/put-items-in-basket.mp3", 0)},
        {"the second grocery before the first", Shelf, "drag item2 troly",
         effect("eating-scene/put-items-in-basket.mp3", 0)},
        {"the jug before the stove", Stove, "tap plate1", anim("jugMove", 0, "kitchenL")},
        {"a food while cooking", Stove, "tap eatingL/bg/item1", anim("item1Anim", 0, "eatingL")},
        {"the stove a second time", Stove, "tap stove\nwait 0.5\ntap stove",
         effect("eating-scene/stove-1.mp3", 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryPlay s(kScene);
        if (c.stage == Shelf) toTheShelf(s);
        if (c.stage == Stove) toTheStove(s);
        size_t from = s.mark();
        ASSERT_TRUE(s.run.run(std::string(c.touches) + "\nwait 1"));
        EXPECT_EQ(s.run.trace().count(c.never.ev, c.never.fields, from), c.before);
        if (c.stage != Stove) {
            EXPECT_TRUE(shownAt("item2", {554.99f, 414.78f}));
        }
    }
}

// A grocery let go outside the trolley glides back to its place on the shelf and is still the one
// to take: the next drag puts it in.
TEST(GamePlayScenceShopingTest, AGroceryReleasedOutsideTheTrolleyGoesBack) {
    StoryPlay s(kScene);
    toTheShelf(s);
    size_t from = s.mark();
    ASSERT_TRUE(s.run.run("drag item1 320,300\nwait 0.3"));
    EXPECT_EQ(s.effects("selection.mp3", from), 1u);
    // The grab claims the touch without the sparkle.
    EXPECT_EQ(s.particles("touchSparkle", from), 0u);
    EXPECT_EQ(s.effects("eating-scene/put-items-in-basket.mp3", from), 0u);
    EXPECT_TRUE(shownAt("item1", {315.84f, 418.78f}));
    ASSERT_TRUE(s.run.run("drag item1 troly\nwait-for event effect file=completion.mp3 2"));
    EXPECT_FALSE(visible("item1"));
}

// Home while the second plate's long follow-up is pending: none of its later rows runs.
TEST(GamePlayScenceShopingTest, HomeDuringTheLastPlateCancelsTheRestOfTheCooking) {
    StoryPlay s(kScene);
    toTheStove(s);
    ASSERT_TRUE(
        s.run.run("tap stove\nwait-for event anim name=jugAnim 3\ntap plate1\n"
                  "wait-for event anim name=plate1Anim 5\ntap plate2\n"
                  "wait-for event anim name=plate2Anim 5\ntap plate3\nwait 1"));
    size_t from = s.mark();
    ASSERT_TRUE(s.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 9"));
    for (const Expect& r :
         {anim("spoonAnim", 0, "kitchenL"), anim("popupAnim2", 0, "pop"), anim("ELAnim", 0, "eatingL"),
          effect("eating-scene/speaking/babt-start-eating.mp3", 0), burst(0), effect("completion.mp3", 0)})
        EXPECT_EQ(s.run.trace().count(r.ev, r.fields, from), 0u) << r.describe();
}

}  // namespace
