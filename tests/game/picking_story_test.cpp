// The mountain vacation played through the driver from its entry to the level-up overlay: packing,
// the camp, the litter and the fish at the times of the story's tables; then the taps out of turn,
// twice, too early and home during a pending step.
#include <string>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "tests/game/story_play.h"

namespace {

using engine::Driver;
using engine::Vec2;
using S = StoryDrive;

constexpr double kFrame = StoryDrive::kFrame;
const char* const kScene = "GamePlayScenePicking";

std::string n(const char* word, int i, const char* suffix = "") {
    return word + std::to_string(i) + suffix;
}

Vec2 where(const char* path) {
    engine::Node* node = Driver::findPath(path);
    return node ? node->getPosition() : Vec2{-9999, -9999};
}

TEST(PickingStory, PlaysFromTheEntryToTheLevelUpAtTheTablesTimes) {
    StoryDrive p(kScene);
    // A row: the event came `after` seconds after t0, within one frame.
    auto row = [&](const std::string& ev, const S::Fields& f, double t0, double after) {
        double t = p.since(ev, f);
        EXPECT_NEAR(t - t0, after, kFrame) << ev << " " << (f.empty() ? "" : f.back().second);
    };

    // The opening: the bubble, then the first item pulses and answers 4.9 s after the entry.
    ASSERT_TRUE(p.play("wait-for event anim name=item1Anim 10"));
    row("anim", S::anim("pop", "pop3Anim"), p.ready, 1.9);
    row("effect", S::effect("vacations-on-mountain/speaking/popup.mp3"), p.ready, 1.9);
    row("anim", S::anim("item1Anim"), p.ready, 4.9);

    // Packing, items 1..8 in order.
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(n("packing item ", i));
        std::string next = i < 8 ? "wait-for event anim name=" + n("item", i + 1, "Anim") + " 5"
                                 : "wait-for event effect file=expr/exp10.mp3 10";
        ASSERT_TRUE(p.play("tap " + n("item", i) + "\n" + next));
        double t = p.tapped();
        row("effect", S::effect("selection.mp3"), t, 0);
        row("effect", S::effect("vacations-on-mountain/packing-items.mp3"), t, 0.5);
        row("effect", S::effect("completion.mp3"), t, 0.8);
        EXPECT_FALSE(Driver::findPath(n("item", i).c_str())->isVisible());
        EXPECT_TRUE(Driver::findPath(n("bagOpen/bItem", i).c_str())->isVisible());
        if (i < 8) row("anim", S::anim(n("item", i + 1, "Anim")), t, 1.8);
        if (i == 8) {
            row("anim", S::anim("campWindopAppear"), t, 2.3);
            row("effect", S::effect("expr/exp10.mp3"), t, 4.3);
        }
    }
    // The mother walks in and out (absolute moves of 0.8 s); the tent comes to the offer point.
    ASSERT_TRUE(p.play("wait 0.85"));
    EXPECT_EQ(where("mommy"), (Vec2{400, 300}));
    ASSERT_TRUE(p.play("wait 3"));
    EXPECT_EQ(where("mommy"), (Vec2{-400, 300}));
    ASSERT_TRUE(p.play("wait 1.8"));
    EXPECT_EQ(where("capming/bItem0"), (Vec2{495, 83}));

    // The tent let go short of its place goes back in 0.5 s and its place is hidden again; the
    // pick-up starts no touch sparkle.
    auto* sparkle = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    ASSERT_TRUE(p.play("press capming/bItem0\nmove 440,150"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 150);
    EXPECT_FALSE(sparkle->isActive());
    EXPECT_EQ(where("capming/bItem0"), (Vec2{440, 150}));
    ASSERT_TRUE(p.play("release 440,150\nwait 0.55"));
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 0);
    EXPECT_EQ(where("capming/bItem0"), (Vec2{495, 83}));

    // Dropped on its place: nails, the hammer comes and blinks.
    ASSERT_TRUE(p.play("drag capming/bItem0 capming/item0\nwait-for event anim name=hamberBlink 5"));
    EXPECT_FALSE(Driver::findPath("capming/bItem0")->isVisible());
    EXPECT_EQ(Driver::findPath("capming/item0")->getOpacity(), 255);
    double burst = p.since("effect", S::effect("completion.mp3"));
    row("anim", S::anim("capming", "nailComeAnim"), burst, 0.5);
    row("anim", S::anim("capming", "hamberCone"), burst, 1.5);
    row("anim", S::anim("capming", "hamberBlink"), burst, 2.5);

    // The hammer: its sound loops until every effect stops 2 s later; the father walks.
    ASSERT_TRUE(p.play("tap capming/hamber\nwait-for event effect file=expr/exp5.mp3 6"));
    double t = p.tapped();
    row("anim", S::anim("capming", "hamberAnim"), t, 0.3);
    row("effect", {{"file", "Hammer Sounds.mp3"}, {"loop", "true"}}, t, 0.3);
    row("effect-stop-all", {}, t, 2.3);
    row("effect", S::effect("completion.mp3"), t, 2.3);
    row("effect", S::effect("expr/exp5.mp3"), t, 4.3);
    ASSERT_TRUE(p.play("wait 0.85"));
    EXPECT_EQ(where("dady"), (Vec2{180, 400}));
    ASSERT_TRUE(p.play("wait 3"));
    EXPECT_EQ(where("dady"), (Vec2{-370, 400}));
    ASSERT_TRUE(p.play("wait 1.8"));

    // Six camping items, each offered after the one before is placed.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(n("camping item ", k));
        EXPECT_EQ(where(n("capming/bItem", k).c_str()), (Vec2{495, 83}));
        ASSERT_TRUE(p.play("drag " + n("capming/bItem", k) + " " + n("capming/item", k) +
                           "\nwait-for event effect file=completion.mp3 3"));
        EXPECT_FALSE(Driver::findPath(n("capming/bItem", k).c_str())->isVisible());
        if (k < 6) {
            ASSERT_TRUE(p.play("wait 1.65"));
        }
    }

    // The cleaning opening, then five pieces of litter into the basket.
    double placed = p.at("effect", S::effect("completion.mp3"), p.mark);
    ASSERT_TRUE(p.play("wait-for event anim node=cleaning name=hand1Anim 8"));
    row("effect", S::effect("expr/exp8.mp3"), placed, 3);
    row("anim", S::anim("cleaning", "hand1Anim"), placed, 6.5);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(n("litter ", i));
        std::string next = i < 5 ? "wait-for event anim node=cleaning name=" + n("hand", i + 1, "Anim") + " 3"
                                 : "wait-for event anim node=fishing name=hand1Anim 6";
        ASSERT_TRUE(p.play("tap " + n("cleaning/dItem", i) + "\n" + next));
        t = p.tapped();
        row("anim", S::anim("cleaning", n("item", i, "Move")), t, 0);
        row("effect", S::effect("vacations-on-mountain/put-in-basket.mp3"), t, 0);
        if (i < 5) {
            row("effect", S::effect("completion.mp3"), t, 1.2);
            row("anim", S::anim("cleaning", n("hand", i + 1, "Anim")), t, 1.2);
        } else {
            EXPECT_EQ(p.count("effect", S::effect("completion.mp3"), p.mark), 0u)
                << "no burst after the last";
            EXPECT_FALSE(Driver::findPath("cleaning")->isVisible());
            row("anim", S::anim("fishing", "hand1Anim"), t, 4.1);
            row("effect", S::effect("vacations-on-mountain/speaking/fish-picking.mp3"), t, 4.1);
        }
    }

    // Two fishing turns: the baby casts, the rod pulls the fish up.
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(n("fishing turn ", turn));
        ASSERT_TRUE(p.play("tap fishing/baby\nwait-for event anim " + n("name=fHand", turn, "Anim") +
                           " 4\nwait 0.25"));
        t = p.tapped();
        row("anim", S::anim("fishing", n("fish", turn, "Anim")), t, 0.5);
        row("effect", S::effect("completion.mp3"), t, 1.7);
        row("anim", S::anim("fishing", n("fHand", turn, "Anim")), t, 2.0);
        std::string after =
            turn == 1 ? "wait 2.2" : "wait-for event effect file=congradulation.mp3 5\nwait 0.2";
        ASSERT_TRUE(p.play("tap fishing/stick\n" + after));
        t = p.tapped();
        row("anim", S::anim("fishing", n("fUp", turn, "Anim")), t, 0.5);
        row("effect", S::effect("vacations-on-mountain/fish-pick.mp3"), t, 0.5);
        row("effect", S::effect("completion.mp3"), t, 1.7);
        if (turn == 1) row("anim", S::anim("fishing", "hand2Anim"), t, 2.0);
    }
    // The finish: a last burst, then the level-up overlay with level 9.
    auto bursts = p.run.trace().find("effect", S::effect("completion.mp3"), p.mark);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_NEAR(bursts[1]->t - t, 2.5, kFrame);
    row("effect", S::effect("congradulation.mp3"), t, 2.6);
    auto* number = dynamic_cast<engine::Sprite*>(Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string& key = number->getTexture()->key();
    EXPECT_EQ(key.substr(key.size() - 20), "levelupNumebrs/9.png");
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});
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
        StoryDrive p(kScene);
        // Too early: 4.5 s after the entry the first item does not answer yet.
        ASSERT_TRUE(p.play("wait 4.5\ntap item1"));
        EXPECT_EQ(p.count("effect", S::effect("selection.mp3"), p.mark), 0u);
        ASSERT_TRUE(p.play("wait-for event anim name=item1Anim 2\n" + std::string(c.script)));
        EXPECT_EQ(p.count("effect", S::effect("selection.mp3"), p.mark), c.selections);
        EXPECT_EQ(p.count("effect", S::effect("vacations-on-mountain/packing-items.mp3"), p.mark), c.packed);
        EXPECT_EQ(p.count("anim", S::anim("item2Anim")), c.nextArmed);
        EXPECT_EQ(p.screen(), c.screen);
    }
}

}  // namespace
