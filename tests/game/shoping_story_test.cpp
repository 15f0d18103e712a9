// Cooking and eating played as a child plays it: five groceries into the trolley, the stove, the jug
// and two plates in the kitchen, five foods for the baby, through to the level-up overlay.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;
using Match = std::vector<std::pair<std::string, std::string>>;

constexpr double kFrame = 1.0 / 30 + 1e-6;

// One row of a table: what the trace shows, this long after the touch that started it.
struct Row {
    double at;
    const char* ev;
    Match match;
};
Row sound(double at, const char* file) {
    return {at, "effect", {{"file", file}}};
}
Row anim(double at, const char* node, const char* name) {
    return {at, "anim", {{"node", node}, {"name", name}}};
}
Row burst(double at) {
    return {at, "particle", {{"node", "burst"}, {"state", "reset"}}};
}

class Shop {
public:
    Shop() : run({.scene = "GamePlayScenceShoping"}) {
        EXPECT_TRUE(run.run("wait-for scene GamePlayScenceShoping 20"));
        ready = run.timeOf("scene", {{"name", "GamePlayScenceShoping"}, {"phase", "ready"}});
    }
    engine::Node* node(const std::string& path) { return Driver::findPath(path); }
    size_t mark() { return run.trace().size(); }
    // The time of the first touch of the script run from `from` on.
    double touchAt(size_t from) { return run.timeOf("touch", {{"phase", "began"}}, from); }
    void expectRows(size_t from, double start, const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            double t = run.timeOf(r.ev, r.match, from);
            std::string what = r.ev;
            for (auto& [k, v] : r.match) what += " " + k + "=" + v;
            EXPECT_GE(t, 0) << what << " never came";
            if (t >= 0) {
                EXPECT_NEAR(t - start, r.at, kFrame) << what;
            }
        }
    }
    // Plays the opening until the first grocery can be taken.
    void toTheShelf() { ASSERT_TRUE(run.run("wait-for event anim name=popupAnim1\nwait 4.0")); }
    // Puts all five groceries into the trolley and waits until the stove can be tapped.
    void toTheStove() {
        toTheShelf();
        for (int n = 1; n <= 5; ++n) {
            std::string item = "item" + std::to_string(n);
            ASSERT_TRUE(run.run("drag " + item + " troly\nwait-for event effect file=completion.mp3 3"));
        }
        ASSERT_TRUE(run.run("wait-for event anim name=clickAnim 6"));
    }

    GameRun run;
    double ready = -1;
};

const char* const kRoot = "GamePlaySceneMShoping";

TEST(ShopingStory, PlaysFromTheEntryToTheLevelUpOverlay) {
    Shop shop;
    shop.toTheShelf();
    shop.expectRows(0, shop.ready,
                    {anim(1.6, kRoot, "girlMove"), sound(2.9, "eating-scene/speaking/popup.mp3"),
                     anim(2.9, "pop", "popupAnim1")});
    ASSERT_TRUE(shop.run.run("shot /tmp/shoping-opening.png"));

    // Shopping: each grocery is placed on the move that brings it onto the trolley.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        std::string item = "item" + std::to_string(n);
        size_t from = shop.mark();
        ASSERT_TRUE(shop.run.run("drag " + item + " troly"));
        double placed = shop.run.timeOf("effect", {{"file", "eating-scene/put-items-in-basket.mp3"}}, from);
        ASSERT_GE(placed, 0);
        EXPECT_FALSE(shop.node(item)->isVisible());
        std::string itemAnim = item + "Anim";
        shop.expectRows(from, placed, {anim(0, kRoot, itemAnim.c_str())});
        if (n < 5) {
            ASSERT_TRUE(shop.run.run("wait-for event effect file=completion.mp3 2"));
            shop.expectRows(from, placed, {burst(0.5), sound(0.5, "completion.mp3")});
            continue;
        }
        ASSERT_TRUE(shop.run.run("wait-for event anim name=clickAnim 8"));
        shop.expectRows(
            from, placed,
            {burst(1.8), sound(1.8, "completion.mp3"), anim(1.8, kRoot, "girlMoveBack"),
             sound(3.9, "eating-scene/speaking/start-cooking.mp3"), anim(3.9, "kitchenL", "KitchAnim1"),
             sound(6.1, "eating-scene/speaking/turn-on.mp3"), anim(6.1, "kitchenL", "clickAnim")});
        EXPECT_TRUE(shop.node("kitchenL")->isVisible());
    }

    // Cooking: the stove, the jug and the two plates, each armed when its hint starts.
    struct Tap {
        const char* target;
        const char* armedBy;  // the hint that starts when the next tap is accepted
        std::vector<Row> rows;
    };
    const std::vector<Tap> kitchen = {
        {"stove",
         "jugAnim",
         {{0, "effect", {{"file", "eating-scene/stove-1.mp3"}, {"loop", "true"}}},
          anim(0, "kitchenL", "fripanAnim"),
          anim(1.0, "fire", "fireAnim"),
          burst(1.3),
          sound(1.3, "completion.mp3"),
          sound(1.3, "eating-scene/speaking/water-put.mp3"),
          anim(1.3, "kitchenL", "jugAnim")}},
        {"plate1",
         "plate1Anim",
         {anim(0, "kitchenL", "jugMove"), sound(0.5, "eating-scene/pouring-liquid.mp3"), burst(3.5),
          sound(3.5, "completion.mp3"), anim(3.5, "kitchenL", "plate1Anim")}},
        {"plate2",
         "plate2Anim",
         {anim(0, "kitchenL", "plate1Move"), sound(0.6, "eating-scene/nugets-put-in-bowl.mp3"), burst(2.2),
          sound(2.2, "completion.mp3"), anim(2.2, "kitchenL", "plate2Anim")}},
        {"plate3",
         "handAnim1",
         {anim(0, "kitchenL", "plate2Move"),
          sound(0.6, "eating-scene/nugets-put-in-bowl.mp3"),
          anim(2.2, "kitchenL", "spoonAnim"),
          burst(3.2),
          sound(3.2, "completion.mp3"),
          anim(5.7, "pop", "popupAnim2"),
          sound(5.7, "eating-scene/pop1.mp3"),
          {7.7, "effect-stop-all", {}},
          anim(7.7, "eatingL", "ELAnim"),
          sound(8.7, "eating-scene/speaking/babt-start-eating.mp3"),
          anim(8.7, "eatingL", "handAnim1")}},
    };
    size_t stoveOn = shop.mark();
    for (const Tap& t : kitchen) {
        SCOPED_TRACE(t.target);
        size_t from = shop.mark();
        ASSERT_TRUE(
            shop.run.run(std::string("tap ") + t.target + "\nwait-for event anim name=" + t.armedBy + " 10"));
        double tapped = shop.touchAt(from);
        shop.expectRows(from, tapped, t.rows);
        EXPECT_NEAR(shop.run.timeOf("effect", {{"file", "selection.mp3"}}, from), tapped, 1e-6);
        if (t.target == std::string("plate2")) {
            ASSERT_TRUE(shop.run.run("shot /tmp/shoping-kitchen.png"));
        }
    }
    // The frying sound loops from the stove until the eating layer is shown.
    EXPECT_EQ(shop.run.trace().count("effect-stop-all", {}, stoveOn), 1u);
    EXPECT_TRUE(shop.node("eatingL")->isVisible());

    // Eating: five foods, each offered with the hand pointing at it.
    const std::vector<Tap> foods = {
        {"eatingL/bg/item1",
         "handAnim2",
         {anim(0, "eatingL", "item1Anim"), anim(0.5, "Baby", "BabyLIpsing"),
          sound(0.5, "eating-scene/eat1.mp3"), anim(3.0, "Baby", "babyBreathAnim"),
          anim(3.0, "eatingL", "handAnim2"), burst(3.0), sound(3.0, "completion.mp3")}},
        {"eatingL/bg/item2",
         "handAnim3",
         {anim(0, "eatingL", "item2Anim"), anim(0.5, "Baby", "BabyLIpsing"),
          sound(0.5, "eating-scene/eat2.mp3"), anim(2.3, "eatingL", "handAnim3"),
          anim(2.3, "Baby", "babyBreathAnim"), burst(2.3), sound(2.3, "completion.mp3")}},
        {"eatingL/bg/item3",
         "handAnim4",
         {anim(0, "eatingL", "item3Anim"), anim(0.5, "Baby", "BabyLIpsing"),
          sound(0.5, "eating-scene/eat2.mp3"), anim(2.3, "eatingL", "handAnim4"),
          anim(2.3, "Baby", "babyBreathAnim"), burst(2.3), sound(2.3, "completion.mp3")}},
        {"eatingL/bg/item4",
         "handAnim5",
         {anim(0, "eatingL", "item4Anim"),
          anim(0.5, "Baby", "BabyLIpsing"),
          sound(0.5, "eating-scene/drink.mp3"),
          {2.2, "effect-stop-all", {}},
          anim(2.2, "Baby", "babyBreathAnim"),
          anim(2.2, "eatingL", "handAnim5"),
          burst(2.2),
          sound(2.2, "completion.mp3")}},
        {"eatingL/bg/item5",
         "babyBreathAnim",
         {anim(0, "eatingL", "item5Anim"),
          anim(0.5, "Baby", "BabyLIpsing"),
          sound(0.5, "eating-scene/drink.mp3"),
          {2.2, "effect-stop-all", {}},
          anim(2.2, "Baby", "babyBreathAnim"),
          burst(2.2),
          sound(2.2, "completion.mp3"),
          sound(3.9, "congradulation.mp3")}},
    };
    for (const Tap& t : foods) {
        SCOPED_TRACE(t.target);
        size_t from = shop.mark();
        ASSERT_TRUE(
            shop.run.run(std::string("tap ") + t.target + "\nwait-for event anim name=" + t.armedBy + " 5"));
        if (t.target == foods.back().target) {
            ASSERT_TRUE(shop.run.run("wait-for event effect file=congradulation.mp3 3"));
        }
        shop.expectRows(from, shop.touchAt(from), t.rows);
        if (t.target == foods[1].target) {
            ASSERT_TRUE(shop.run.run("shot /tmp/shoping-eating.png"));
        }
    }
    EXPECT_EQ(shop.run.trace().count("effect", {{"file", "eating-scene/eat1.mp3"}}), 1u);

    ASSERT_TRUE(shop.run.run("wait 0.5\nshot /tmp/shoping-finish.png"));
    auto* number = dynamic_cast<engine::Sprite*>(Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string key = number->getTexture()->key();
    EXPECT_EQ(key.substr(key.size() - std::string("levelupNumebrs/5.png").size()), "levelupNumebrs/5.png");
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

// Touches at targets whose turn has not come (or has gone): nothing of their step happens.
TEST(ShopingStory, TargetsOutOfTurnDoNothing) {
    enum Stage { Opening, Shelf, Stove };
    struct Case {
        const char* name;
        Stage stage;
        const char* touches;
        Row never;          // of the step the touch would start again
        size_t before = 0;  // how often it came before the touch (from the step's own turn)
    };
    const Case cases[] = {
        {"the first grocery before it pulses", Opening, "wait 4\ndrag item1 troly",
         sound(0, "eating-scene/put-items-in-basket.mp3")},
        {"the second grocery before the first", Shelf, "drag item2 troly",
         sound(0, "eating-scene/put-items-in-basket.mp3")},
        {"the jug before the stove", Stove, "tap plate1", anim(0, "kitchenL", "jugMove")},
        {"a food while cooking", Stove, "tap eatingL/bg/item1", anim(0, "eatingL", "item1Anim")},
        {"the stove a second time",
         Stove,
         "tap stove\nwait 0.5\ntap stove",
         {0, "effect", {{"file", "eating-scene/stove-1.mp3"}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        if (c.stage == Shelf) shop.toTheShelf();
        if (c.stage == Stove) shop.toTheStove();
        size_t from = shop.mark();
        ASSERT_TRUE(shop.run.run(std::string(c.touches) + "\nwait 1"));
        EXPECT_EQ(shop.run.trace().count(c.never.ev, c.never.match, from), c.before);
        if (c.stage != Stove) {
            EXPECT_TRUE(shop.node("item2")->isVisible());
            EXPECT_EQ(shop.node("item2")->getPosition(), engine::Vec2(554.99f, 414.78f));
        }
    }
}

// A grocery let go outside the trolley glides back to its place on the shelf and is still the one
// to take: the next drag puts it in.
TEST(ShopingStory, AGroceryReleasedOutsideTheTrolleyGoesBack) {
    Shop shop;
    shop.toTheShelf();
    size_t from = shop.mark();
    ASSERT_TRUE(shop.run.run("drag item1 320,300\nwait 0.3"));
    EXPECT_EQ(shop.run.trace().count("effect", {{"file", "selection.mp3"}}, from), 1u);
    // The grab claims the touch without the sparkle.
    EXPECT_EQ(shop.run.trace().count("particle", {{"node", "touchSparkle"}, {"state", "reset"}}, from), 0u);
    EXPECT_EQ(shop.run.trace().count("effect", {{"file", "eating-scene/put-items-in-basket.mp3"}}, from), 0u);
    EXPECT_EQ(shop.node("item1")->getPosition(), engine::Vec2(315.84f, 418.78f));
    EXPECT_TRUE(shop.node("item1")->isVisible());
    ASSERT_TRUE(shop.run.run("drag item1 troly\nwait-for event effect file=completion.mp3 2"));
    EXPECT_FALSE(shop.node("item1")->isVisible());
}

// Home while the second plate's long follow-up is pending: none of its later rows runs.
TEST(ShopingStory, HomeDuringTheLastPlateCancelsTheRestOfTheCooking) {
    Shop shop;
    shop.toTheStove();
    ASSERT_TRUE(
        shop.run.run("tap stove\nwait-for event anim name=jugAnim 3\ntap plate1\n"
                     "wait-for event anim name=plate1Anim 5\ntap plate2\n"
                     "wait-for event anim name=plate2Anim 5\ntap plate3\nwait 1"));
    size_t from = shop.mark();
    ASSERT_TRUE(shop.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 9"));
    for (const Row& r :
         {anim(0, "kitchenL", "spoonAnim"), anim(0, "pop", "popupAnim2"), anim(0, "eatingL", "ELAnim"),
          sound(0, "eating-scene/speaking/babt-start-eating.mp3"), burst(0), sound(0, "completion.mp3")})
        EXPECT_EQ(shop.run.trace().count(r.ev, r.match, from), 0u) << r.match.back().second;
}

}  // namespace
