// The mountain vacation played through the driver from its entry to the level-up overlay: packing,
// the camp, the litter and the fish at the times of the story's steps, each target touched on the
// very frame it is armed and each walk and fly-in seen where it is on its exact frames; then the taps
// out of turn, twice, too early and home during a pending step.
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

TEST(GamePlayScenePickingTest, PlaysFromTheEntryToTheLevelUpAtItsStepsTimes) {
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
        EXPECT_FALSE(visible(n("item", i)));
        EXPECT_TRUE(visible(n("bagOpen/bItem", i)));
    }
    // The mother walks in and out, absolute moves of 0.8 s: in place on the frame the walk out
    // starts, off to the left on the frame it ends.
    const Vec2 offer{495, 83};
    double spoke = s.run.timeOf("effect", {{"file", "expr/exp10.mp3"}}, s.begin);
    s.waitToFrame(spoke, 3);
    EXPECT_EQ(where("mommy"), (Vec2{400, 300}));
    s.waitToFrame(spoke, 3.8);
    EXPECT_EQ(where("mommy"), (Vec2{-400, 300}));

    // 2 s after the walk out starts the tent flies to the offer point in 0.5 s and is armed: on that
    // frame it is there and a press picks it up (its place shows at half opacity), with no touch
    // sparkle. Let go short of its place it goes back in 0.5 s and its place is hidden again.
    auto* sparkle = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    ASSERT_NE(sparkle, nullptr);
    s.waitToFrame(spoke, 5.5);
    EXPECT_EQ(where("capming/bItem0"), offer);
    ASSERT_TRUE(s.run.run("press capming/bItem0\nmove 440,150"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 150);
    EXPECT_FALSE(sparkle->isActive());
    EXPECT_EQ(where("capming/bItem0"), (Vec2{440, 150}));
    ASSERT_TRUE(s.run.run("release 440,150\nwait 0.55"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 0);
    EXPECT_EQ(where("capming/bItem0"), offer);

    // An item pressed now is picked up (its place shows at half opacity) and moved onto its place is
    // placed by that movement; 0.1 s later it is hidden and its place fully shown. Returns the time
    // of that movement.
    auto place = [&](int k) {
        std::string item = n("capming/bItem", k), spot = n("capming/item", k);
        EXPECT_TRUE(s.run.run("press " + item));
        EXPECT_EQ(Driver::findPath(spot)->getOpacity(), 150) << "not picked up";
        size_t from = s.mark();
        EXPECT_TRUE(s.run.run("move " + spot + "\nrelease " + spot));
        double placed = s.run.timeOf("touch", {{"phase", "moved"}}, from);
        s.waitToFrame(placed, 0.1 - kFrameSeconds);
        EXPECT_TRUE(visible(item)) << "hidden before its frame";
        s.waitToFrame(placed, 0.1);
        EXPECT_FALSE(visible(item));
        EXPECT_EQ(Driver::findPath(spot)->getOpacity(), 255);
        return placed;
    };

    // The tent placed: nails, the hammer comes and blinks, and answers on the frame it blinks.
    size_t m = s.mark();
    double placed = place(0);
    ASSERT_TRUE(s.run.run("wait-for event anim name=hamberBlink 5"));
    s.expectRows(placed,
                 {effect("completion.mp3", 0.3), anim("nailComeAnim", 0.8, "capming"),
                  anim("hamberCone", 1.8, "capming"), anim("hamberBlink", 2.8, "capming")},
                 m, "tent", StoryPlay::Once);

    // The hammer: its sound loops until every effect stops 2 s later; the father walks in, and out
    // on the frame 3 s after, in 0.8 s.
    m = s.mark();
    double t = s.play("tap capming/hamber\nwait-for event effect file=expr/exp5.mp3 6");
    s.expectRows(t,
                 {anim("hamberAnim", 0.3, "capming"), effect("Hammer Sounds.mp3", 0.3).with("loop", "true"),
                  event("effect-stop-all", 2.3), effect("completion.mp3", 2.3), effect("expr/exp5.mp3", 4.3)},
                 m, "hammer", StoryPlay::Once);
    spoke = s.run.timeOf("effect", {{"file", "expr/exp5.mp3"}}, m);
    s.waitToFrame(spoke, 3);
    EXPECT_EQ(where("dady"), (Vec2{180, 400}));
    s.waitToFrame(spoke, 3.8);
    EXPECT_EQ(where("dady"), (Vec2{-370, 400}));

    // Six camping items, each flying to the offer point in 0.5 s and armed as it arrives: the first
    // sets off 2 s after the father's walk out starts, each next one 1.3 s after the one before is
    // placed. On the frame it is armed it is at the offer point and a press picks it up; a tap two
    // frames before does not.
    double anchor = spoke, armed = 5.5;
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(n("camping item ", k));
        s.waitToFrame(anchor, armed - 2 * kFrameSeconds);
        m = s.mark();
        ASSERT_TRUE(s.run.run("tap " + n("capming/bItem", k)));
        EXPECT_EQ(s.effects("selection.mp3", m), 0u) << "picked up before it is armed";
        EXPECT_EQ(where(n("capming/bItem", k)), offer);
        m = s.mark();
        placed = place(k);
        EXPECT_ON_FRAME(s.run.timeOf("touch", {{"phase", "began"}}, m), anchor, armed);
        ASSERT_TRUE(s.run.run("wait-for event effect file=completion.mp3 3"));
        s.expectRows(placed, {effect("completion.mp3", 0.2)}, m, "placed", StoryPlay::Once);
        anchor = placed;
        armed = 1.8;
    }

    // The cleaning opening, then five pieces of litter into the basket.
    m = s.mark();
    ASSERT_TRUE(s.run.run("wait-for event anim node=cleaning name=hand1Anim 8"));
    s.expectRows(placed, {effect("expr/exp8.mp3", 3.2), anim("hand1Anim", 6.7, "cleaning")}, m, "cleaning",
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
            EXPECT_FALSE(visible("cleaning"));
            rows.push_back(anim("hand1Anim", 4.1, "fishing"));
            rows.push_back(effect("vacations-on-mountain/speaking/fish-picking.mp3", 4.1));
        }
        s.expectRows(t, rows, m, "litter", StoryPlay::Once);
    }

    // Two fishing turns: the baby casts, the rod pulls the fish up. The rod is armed 0.2 s after the
    // hand that points at it and answers a tap on that frame, not two frames before.
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(n("fishing turn ", turn));
        m = s.mark();
        t = s.play("tap fishing/baby\nwait-for event anim " + n("name=fHand", turn, "Anim") + " 4");
        s.expectRows(t,
                     {anim(n("fish", turn, "Anim"), 0.5, "fishing"), effect("completion.mp3", 1.7),
                      anim(n("fHand", turn, "Anim"), 2.0, "fishing")},
                     m, "cast", StoryPlay::Once);
        double cast = t;
        s.waitToFrame(cast, 2.2 - 2 * kFrameSeconds);
        m = s.mark();
        ASSERT_TRUE(s.run.run("tap fishing/stick"));
        EXPECT_EQ(s.effects("selection.mp3", m), 0u) << "the rod answered before it is armed";
        m = s.mark();
        t = s.play("tap fishing/stick");
        EXPECT_ON_FRAME(t, cast, 2.2);
        ASSERT_EQ(s.effects("selection.mp3", m), 1u) << "the rod did not answer on the frame it is armed";
        if (turn == 1) {
            s.waitToFrame(t, 2.0);  // the baby is armed again with the second hand: tapped on that frame
        } else {
            ASSERT_TRUE(s.run.run("wait-for event effect file=congradulation.mp3 5\nwait 0.2"));
        }
        std::vector<Expect> rows = {anim(n("fUp", turn, "Anim"), 0.5, "fishing"),
                                    effect("vacations-on-mountain/fish-pick.mp3", 0.5),
                                    effect("completion.mp3", 1.7)};
        if (turn == 1) rows.push_back(anim("hand2Anim", 2.0, "fishing"));
        s.expectRows(t, rows, m, "pull");
    }
    // The finish: a last burst, then the level-up overlay with level 9.
    EXPECT_EQ(s.effects("completion.mp3", m), 2u);
    s.expectRows(t, {effect("completion.mp3", 2.5), effect("congradulation.mp3", 2.6)}, m, "finish");
    EXPECT_TRUE(showsLevel(9));
    s.expectStrictClean();
}

// Taps at the first packing item's moments; what must and must not follow.
TEST(GamePlayScenePickingTest, APackingTapCountsOnlyInTurnOnceAndUntilHome) {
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
