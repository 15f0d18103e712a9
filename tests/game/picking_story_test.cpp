// The mountain vacation played through the driver from its entry to the level-up overlay: packing,
// the camp, the litter and the fish at the times of the story's tables; then the taps out of turn,
// twice, too early and home during a pending step.
#include <string>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;
using engine::Vec2;

const char* const kScene = "GamePlayScenePicking";

std::string n(const char* word, int i, const char* suffix = "") {
    return word + std::to_string(i) + suffix;
}

Vec2 where(const std::string& path) {
    engine::Node* node = Driver::findPath(path);
    return node ? node->getPosition() : Vec2{-9999, -9999};
}

TEST(PickingStory, PlaysFromTheEntryToTheLevelUpAtTheTablesTimes) {
    StoryPlay s(kScene);

    // The opening: the bubble, then the first item pulses and answers 4.9 s after the entry.
    ASSERT_TRUE(s.run.run("wait-for event anim name=item1Anim 10"));
    s.expectRows(s.ready,
                 {anim("pop3Anim", 1.9, "pop"), effect("vacations-on-mountain/speaking/popup.mp3", 1.9),
                  anim("item1Anim", 4.9)},
                 s.begin, "opening", StoryPlay::Once);

    // Packing, items 1..8 in order.
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(n("packing item ", i));
        std::string next = i < 8 ? "wait-for event anim name=" + n("item", i + 1, "Anim") + " 5"
                                 : "wait-for event effect file=expr/exp10.mp3 10";
        size_t m = s.mark();
        double t = s.play("tap " + n("item", i) + "\n" + next);
        std::vector<Expect> rows = {effect("selection.mp3", 0),
                                    effect("vacations-on-mountain/packing-items.mp3", 0.5),
                                    effect("completion.mp3", 0.8)};
        if (i < 8) rows.push_back(anim(n("item", i + 1, "Anim"), 1.8));
        if (i == 8) {
            rows.push_back(anim("campWindopAppear", 2.3));
            rows.push_back(effect("expr/exp10.mp3", 4.3));
        }
        s.expectRows(t, rows, m, "packing", StoryPlay::Once);
        EXPECT_FALSE(s.shown(n("item", i)));
        EXPECT_TRUE(s.shown(n("bagOpen/bItem", i)));
    }
    // The mother walks in and out (absolute moves of 0.8 s); the tent comes to the offer point.
    ASSERT_TRUE(s.run.run("wait 0.85"));
    EXPECT_EQ(where("mommy"), (Vec2{400, 300}));
    ASSERT_TRUE(s.run.run("wait 3"));
    EXPECT_EQ(where("mommy"), (Vec2{-400, 300}));
    ASSERT_TRUE(s.run.run("wait 1.8"));
    EXPECT_EQ(where("capming/bItem0"), (Vec2{495, 83}));

    // The tent let go short of its place goes back in 0.5 s and its place is hidden again; the
    // pick-up starts no touch sparkle.
    auto* sparkle = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    ASSERT_NE(sparkle, nullptr);
    ASSERT_TRUE(s.run.run("press capming/bItem0\nmove 440,150"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 150);
    EXPECT_FALSE(sparkle->isActive());
    EXPECT_EQ(where("capming/bItem0"), (Vec2{440, 150}));
    ASSERT_TRUE(s.run.run("release 440,150\nwait 0.55"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 0);
    EXPECT_EQ(where("capming/bItem0"), (Vec2{495, 83}));

    // Dropped on its place: nails, the hammer comes and blinks.
    size_t m = s.mark();
    ASSERT_TRUE(s.run.run("drag capming/bItem0 capming/item0\nwait-for event anim name=hamberBlink 5"));
    EXPECT_FALSE(s.shown("capming/bItem0"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 255);
    double praised = s.run.timeOf("effect", {{"file", "completion.mp3"}}, m);
    s.expectRows(praised,
                 {anim("nailComeAnim", 0.5, "capming"), anim("hamberCone", 1.5, "capming"),
                  anim("hamberBlink", 2.5, "capming")},
                 m, "tent", StoryPlay::Once);

    // The hammer: its sound loops until every effect stops 2 s later; the father walks.
    m = s.mark();
    double t = s.play("tap capming/hamber\nwait-for event effect file=expr/exp5.mp3 6");
    s.expectRows(t,
                 {anim("hamberAnim", 0.3, "capming"), effect("Hammer Sounds.mp3", 0.3).with("loop", "true"),
                  event("effect-stop-all", 2.3), effect("completion.mp3", 2.3), effect("expr/exp5.mp3", 4.3)},
                 m, "hammer", StoryPlay::Once);
    ASSERT_TRUE(s.run.run("wait 0.85"));
    EXPECT_EQ(where("dady"), (Vec2{180, 400}));
    ASSERT_TRUE(s.run.run("wait 3"));
    EXPECT_EQ(where("dady"), (Vec2{-370, 400}));
    ASSERT_TRUE(s.run.run("wait 1.8"));

    // Six camping items, each offered after the one before is placed.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(n("camping item ", k));
        EXPECT_EQ(where(n("capming/bItem", k)), (Vec2{495, 83}));
        m = s.mark();
        ASSERT_TRUE(s.run.run("drag " + n("capming/bItem", k) + " " + n("capming/item", k) +
                              "\nwait-for event effect file=completion.mp3 3"));
        EXPECT_FALSE(s.shown(n("capming/bItem", k)));
        if (k < 6) {
            ASSERT_TRUE(s.run.run("wait 1.65"));
        }
    }

    // The cleaning opening, then five pieces of litter into the basket.
    double placed = s.run.timeOf("effect", {{"file", "completion.mp3"}}, m);
    m = s.mark();
    ASSERT_TRUE(s.run.run("wait-for event anim node=cleaning name=hand1Anim 8"));
    s.expectRows(placed, {effect("expr/exp8.mp3", 3), anim("hand1Anim", 6.5, "cleaning")}, m, "cleaning",
                 StoryPlay::Once);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(n("litter ", i));
        std::string next = i < 5 ? "wait-for event anim node=cleaning name=" + n("hand", i + 1, "Anim") + " 3"
                                 : "wait-for event anim node=fishing name=hand1Anim 6";
        m = s.mark();
        t = s.play("tap " + n("cleaning/dItem", i) + "\n" + next);
        std::vector<Expect> rows = {anim(n("item", i, "Move"), 0, "cleaning"),
                                    effect("vacations-on-mountain/put-in-basket.mp3", 0)};
        if (i < 5) {
            rows.push_back(effect("completion.mp3", 1.2));
            rows.push_back(anim(n("hand", i + 1, "Anim"), 1.2, "cleaning"));
        } else {
            EXPECT_EQ(s.effects("completion.mp3", m), 0u) << "no burst after the last";
            EXPECT_FALSE(s.shown("cleaning"));
            rows.push_back(anim("hand1Anim", 4.1, "fishing"));
            rows.push_back(effect("vacations-on-mountain/speaking/fish-picking.mp3", 4.1));
        }
        s.expectRows(t, rows, m, "litter", StoryPlay::Once);
    }

    // Two fishing turns: the baby casts, the rod pulls the fish up.
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(n("fishing turn ", turn));
        m = s.mark();
        t = s.play("tap fishing/baby\nwait-for event anim " + n("name=fHand", turn, "Anim") +
                   " 4\nwait 0.25");
        s.expectRows(t,
                     {anim(n("fish", turn, "Anim"), 0.5, "fishing"), effect("completion.mp3", 1.7),
                      anim(n("fHand", turn, "Anim"), 2.0, "fishing")},
                     m, "cast", StoryPlay::Once);
        std::string after =
            turn == 1 ? "wait 2.2" : "wait-for event effect file=congradulation.mp3 5\nwait 0.2";
        m = s.mark();
        t = s.play("tap fishing/stick\n" + after);
        std::vector<Expect> rows = {anim(n("fUp", turn, "Anim"), 0.5, "fishing"),
                                    effect("vacations-on-mountain/fish-pick.mp3", 0.5),
                                    effect("completion.mp3", 1.7)};
        if (turn == 1) rows.push_back(anim("hand2Anim", 2.0, "fishing"));
        s.expectRows(t, rows, m, "pull");
    }
    // The finish: a last burst, then the level-up overlay with level 9.
    EXPECT_EQ(s.effects("completion.mp3", m), 2u);
    s.expectRows(t, {effect("completion.mp3", 2.5), effect("congradulation.mp3", 2.6)}, m, "finish");
    auto* number = dynamic_cast<engine::Sprite*>(Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string& key = number->getTexture()->key();
    EXPECT_EQ(key.substr(key.size() - 20), "levelupNumebrs/9.png");
    s.expectStrictClean();
}

// Taps at the first packing item's moments; what must and must not follow.
TEST(PickingStory, APackingTapCountsOnlyInTurnOnceAndUntilHome) {
    struct Case {
        const char* what;
        const char* script;  // from the moment the first item is armed
        size_t selections, packed, nextArmed;
        const char* screen;
    };
    const Case cases[] = {
        {"the second item out of turn", "tap item2\nwait 2", 0, 0, 0, kScene},
        {"the first item twice", "tap item1\ntap item1\nwait 2", 1, 1, 1, kScene},
        {"home while the packing is pending", "tap item1\nwait 0.2\ntap home\nwait 2", 2, 0, 0,
         "GamePlaySceneSelection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPlay s(kScene);
        // Too early: 4.5 s after the entry the first item does not answer yet.
        size_t m = s.mark();
        ASSERT_TRUE(s.run.run("wait 4.5\ntap item1"));
        EXPECT_EQ(s.effects("selection.mp3", m), 0u);
        m = s.mark();
        ASSERT_TRUE(s.run.run("wait-for event anim name=item1Anim 2\n" + std::string(c.script)));
        EXPECT_EQ(s.effects("selection.mp3", m), c.selections);
        EXPECT_EQ(s.effects("vacations-on-mountain/packing-items.mp3", m), c.packed);
        EXPECT_EQ(s.anims("item2Anim", 0), c.nextArmed);
        EXPECT_EQ(s.screen(), c.screen);
    }
}

}  // namespace
