// Room cleaning, played as a child would: broken things into the dustbin, two things put back, the
// three cleaning tools and the bed, checked against the times of the story's steps.
#include <string>
#include <vector>

#include "tests/game/story_timing.h"

namespace {

using engine::Driver;
using engine::Vec2;

const char* const kScene = "GamePlayScenceBabyFirstDay";
// The sound played when the bin takes a broken thing. Its time in the trace is the zero for the
// steps that follow, since the drag goes on for a while after it.
const std::string kTaken = "vacations-on-mountain/put-in-basket.mp3";
// Where item1 to item3 lie at rest, item n at index n - 1. The tests compare these exactly with
// the nodes' positions.
const Vec2 kItemRest[3] = {{84.5f, 37.62f}, {375.06f, 282.64f}, {213.87f, 63.76f}};

StoryPlay roomCleaning() {
    return StoryPlay(kScene);
}
engine::Node* node(const std::string& path) {
    return Driver::findPath(path);
}
// Matches on the value alone, not the key, so a setting event for another key with the same value
// would fit as well.
Expect setting(std::string value, double at) {
    return event("setting", at).with("value", std::move(value));
}
// The rows from trace index `from` on, each the first of its kind, at its time after t0.
void expectFirst(StoryPlay& s, double t0, const std::vector<Expect>& rows, size_t from,
                 const std::string& what) {
    // Only the first event of a kind counts, so from has to be a mark set just before the action;
    // an older event of that kind would otherwise be matched.
    s.expectRows(t0, rows, from, what, StoryPlay::First);
}

// Runs to the frame of a step due that long after the basket came in.
void afterTheBasket(StoryPlay& s, double seconds) {
    // An ASSERT leaves only the function it stands in, so after a failure here the calling test
    // goes on.
    ASSERT_TRUE(s.run.run("wait-for event anim name=bMove 30"));
    // Counts from the traced start of bMove, not from when the wait returned, so the frame reached
    // does not depend on how the wait ended.
    s.waitToFrame(s.run.timeOf("anim", {{"name", "bMove"}}, s.begin), seconds);
}
// The frame the opening arms the broken things on, 1.2 s after the basket: a touch now takes one.
void untilBrokenThingsArmed(StoryPlay& s) {
    afterTheBasket(s, 1.2);
}
void justBeforeBrokenThingsArmed(StoryPlay& s) {
    // One frame short of 1.2 s, the last moment at which a touch must still do nothing.
    afterTheBasket(s, 1.2 - kFrameSeconds);
}
// Drags broken thing n into the dustbin; answers the moment it was taken.
double binItem(StoryPlay& s, int n) {
    // Marked before the drag, so that the sound of a thing binned earlier is not taken for this
    // one's.
    size_t m = s.mark();
    s.play("drag item" + std::to_string(n) + " dmgBasket 10");
    return s.run.timeOf("effect", {{"file", kTaken}}, m);
}
// The stages build on one another: basket, three things binned, gate open again, both things put
// back, tools there. A change in an early one shifts the later ones too.
void untilPutBackArmed(StoryPlay& s) {
    untilBrokenThingsArmed(s);
    for (int n = 1; n <= 3; ++n) binItem(s, n);
    // The gate opens 3.0 s after the third thing is taken; a tap before that would be lost.
    ASSERT_TRUE(s.run.run("wait-for event setting key=touchState value=true 30"));
}
void untilToolsArmed(StoryPlay& s) {
    untilPutBackArmed(s);
    // btn1Anim starts 6.0 s after the second tap, and tool 1 is taken as ready from then on.
    ASSERT_TRUE(s.run.run("tap pItem1\ntap pItem2\nwait-for event anim name=btn1Anim 30"));
}

// Plays the scene once from start to end. Each stage sets a mark, acts, waits past its last step
// and then checks that stage's rows against the moment of the action, so a delay in one stage does
// not add up in the next.
TEST(GamePlayScenceBabyFirstDayTest, PlaysFromItsOpeningToTheLevelUpAtLevelThree) {
    StoryPlay s = roomCleaning();
    untilBrokenThingsArmed(s);
    // The opening runs from the layer's entry; the entry's end only plays the start sound.
    const double entry = s.run.trace().at(s.begin).t;
    expectFirst(
        s, entry,
        {anim("girlMove", 0.8), effect("room-cleaning/speaking/start.mp3", 0.8), anim("popupAnim1", 3.8),
         effect("room-cleaning/speaking/popup.mp3", 3.8), anim("girlMoveBack", 8.8), anim("bMove", 10.0)},
        s.begin, "opening");
    EXPECT_ON_FRAME(s.ready, entry, 0.5);  // the opening began during the entry fade
    expectFirst(s, s.ready, {effect("sounds/startSP.mp3", 0)}, s.begin, "ready");
    // Counted over the whole trace so far, since the row check above would not notice a second
    // start sound.
    EXPECT_EQ(s.effects("sounds/startSP.mp3", 0), 1u);

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("broken thing " + std::to_string(n));
        size_t m = s.mark();
        // Two zeros are needed: the bin opens when the finger goes down, but closes 1.0 s after
        // the thing is taken.
        double pressed = s.play("drag item" + std::to_string(n) + " dmgBasket 10");
        double taken = s.run.timeOf("effect", {{"file", kTaken}}, m);
        double lifted = s.run.timeOf("touch", {{"phase", "ended"}}, m);
        expectFirst(s, pressed, {anim("bOpen", 0), effect("room-cleaning/speaking/put-in-dustbin.mp3", 0)}, m,
                    "taken");
        EXPECT_LT(taken, lifted);  // taken before the finger lifts
        // 1.1 s just covers the closing at 1.0 s. The third thing has steps up to 3.0 s, so there
        // the wait is for the gate to open.
        ASSERT_TRUE(s.run.run(n < 3 ? "wait 1.1" : "wait-for event setting key=touchState value=true 30"));
        expectFirst(s, taken, {anim("bClose", 1.0)}, m, "binned");
        // The thing shrinks to nothing in the bin; the tolerance allows for float steps on the
        // way.
        EXPECT_NEAR(node("item" + std::to_string(n))->getScale(), 0, 1e-6);
        if (n == 3) {
            // The touch gate is closed for the 2 s until the things to put back are armed.
            expectFirst(s, taken,
                        {setting("false", 1.0), effect("completion.mp3", 1.2), burst(1.2),
                         anim("bMoveBack", 1.2), setting("true", 3.0)},
                        m, "bin full");
        }
    }

    size_t m = s.mark();
    double t = s.play("tap pItem1\nwait 1");
    expectFirst(s, t, {effect("selection.mp3", 0), effect("room-cleaning/speaking/place-items.mp3", 0.3)}, m,
                "first put back");
    // The thing takes the exact place of its shadow, which is hidden from then on.
    EXPECT_EQ(node("pItem1")->getPosition(), node("pItemShadow1")->getPosition());
    EXPECT_FALSE(node("pItemShadow1")->isVisible());
    m = s.mark();
    // At 2.3 s the father has arrived and not yet left; he is gone by the time tool 1 is ready,
    // 6.0 s after the tap.
    t = s.play("tap pItem2\nwait 2.3");
    EXPECT_EQ(node("dady")->getPosition(), Vec2(180, 350));  // the father has walked in
    ASSERT_TRUE(s.run.run("wait-for event anim name=btn1Anim 30"));
    EXPECT_EQ(node("dady")->getPosition(), Vec2(-400, 350));  // ... and off again
    expectFirst(s, t,
                {effect("room-cleaning/speaking/place-items.mp3", 0.3), effect("completion.mp3", 0.8),
                 burst(0.8), anim("btn1Move", 5.2), anim("btn1Anim", 6.0)},
                m, "second put back");

    m = s.mark();
    t = s.play("tap btn1\nwait-for event anim name=btn2Anim 30");
    expectFirst(s, t,
                {effect("selection.mp3", 0), anim("btn1MoveBack", 0), anim("cleanerAnim", 1.5),
                 effect("room-cleaning/spider-cleaning.mp3", 1.5), stopAll(7.5),
                 effect("completion.mp3", 7.5), burst(7.5), anim("btn2Move", 7.5), anim("btn2Anim", 8.5)},
                m, "cleaner");
    // The sound loops, so it would go on without the stop at 7.5 s. The count makes sure that it
    // was started once.
    EXPECT_EQ(
        s.run.trace().count("effect", {{"file", "room-cleaning/spider-cleaning.mp3"}, {"loop", "true"}}), 1u);

    m = s.mark();
    // 9 s lies between the end of the wash at 7 and the arrival of tool 3 at 10.5, while the
    // mother is in view.
    t = s.play("tap btn2\nwait 9");
    EXPECT_EQ(node("Girl")->getPosition(), Vec2(400, 147.49f));  // the mother has walked in
    ASSERT_TRUE(s.run.run("wait-for event anim name=btn3Anim 30"));
    EXPECT_EQ(node("Girl")->getPosition(), Vec2(-400, 147.49f));
    expectFirst(s, t,
                {anim("btn2MoveBack", 0), anim("paintAnim", 1), effect("room-cleaning/water-clean.mp3", 1),
                 stopAll(7), burst(7), anim("btn3Move", 10.5),
                 effect("room-cleaning/speaking/mirrors-clean.mp3", 11.5), anim("btn3Anim", 11.5)},
                m, "wash");
    // The wash ends with "completion.mp3" twice, in the same frame.
    auto done = s.run.trace().find("effect", {{"file", "completion.mp3"}}, m);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_ON_FRAME(done[0]->t, t, 7);
    EXPECT_EQ(done[1]->t, done[0]->t);

    m = s.mark();
    // The spoken prompt at 10.9 s is the last step of this stage, so waiting for it covers all the
    // rows.
    t = s.play("tap btn3\nwait-for event effect file=room-cleaning/speaking/arrange-bed.mp3 30");
    expectFirst(s, t,
                {anim("btn3MoveBack", 0), anim("soapAnim", 1), effect("room-cleaning/dust-clean.mp3", 1),
                 stopAll(7.5), effect("completion.mp3", 7.5), burst(7.5), anim("bedCome", 9.5),
                 anim("bedItem1Anim", 10.5), effect("room-cleaning/speaking/arrange-bed.mp3", 10.9)},
                m, "soap");

    // Pieces 1 and 2 each bring on the next: a tap on sItem1 leads to bedItem2Anim 1.7 s later.
    // Piece 3 has no successor and is checked on its own below.
    for (int n = 1; n <= 2; ++n) {
        const std::string k = std::to_string(n), next = std::to_string(n + 1);
        m = s.mark();
        t = s.play("tap sItem" + k + "\nwait-for event anim name=bedItem" + next + "Anim 30");
        expectFirst(s, t,
                    {effect("selection.mp3", 0), anim("bedItem" + k + "Move", 0.5),
                     effect("room-cleaning/join-pieces.wav", 1.3), anim("bedItem" + next + "Anim", 1.7)},
                    m, "bed piece " + k);
    }
    m = s.mark();
    // The extra 0.5 s runs past the last sound at 3.6 s, so that the level-up is on screen for the
    // check below.
    t = s.play("tap sItem3\nwait-for event effect file=congradulation.mp3 30\nwait 0.5");
    expectFirst(
        s, t,
        {anim("bedItem3Move", 0.5), effect("room-cleaning/join-pieces.wav", 1.3), anim("bedMove", 2.0),
         effect("completion.mp3", 2.8), burst(2.8), effect("congradulation.mp3", 3.6)},
        m, "last bed piece");
    EXPECT_TRUE(showsLevel(3));
    // The level-up shows over this scene; the play has not moved on to another one.
    EXPECT_EQ(s.screen(), kScene);
    s.expectStrictClean();
}

TEST(GamePlayScenceBabyFirstDayTest, ABrokenThingReleasedAwayFromTheBinJumpsBackAndCanBeTakenAgain) {
    StoryPlay s = roomCleaning();
    untilBrokenThingsArmed(s);
    size_t m = s.mark();
    s.play("drag item2 300,650 10");
    // The bin that opened for the drag closes on the release, although nothing went in.
    EXPECT_EQ(s.anims("bClose", m), 1u);
    EXPECT_EQ(s.effects(kTaken, m), 0u);
    EXPECT_EQ(node("item2")->getPosition(), kItemRest[1]);
    // A move after the release does not drag it.
    ASSERT_TRUE(s.run.run("move 300,650"));
    EXPECT_EQ(node("item2")->getPosition(), kItemRest[1]);
    // The thing is still armed after its jump back: a second drag gets it into the bin.
    EXPECT_GT(binItem(s, 2), 0);
}

// For each case, until brings a new play to the wrong moment and target is tapped there; 3 s later
// none of the sounds or moves that a valid tap would cause may be in the trace.
TEST(GamePlayScenceBabyFirstDayTest, TouchesOutOfTurnDoNothingAndNoStepRunsTwice) {
    struct Case {
        const char* name;
        void (*until)(StoryPlay&);
        std::string target;
    };
    const Case cases[] = {
        {"a broken thing one frame before it is armed", justBeforeBrokenThingsArmed, "item1"},
        {"a thing to put back before the bin is full", untilBrokenThingsArmed, "pItem1"},
        {"a bed piece before its turn", untilToolsArmed, "110,600"},
        {"a thing put back a second time", untilToolsArmed, "pItem1"},
        {"tool 1's place again while tool 1 runs", untilToolsArmed, "560,430"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryPlay s = roomCleaning();
        c.until(s);
        // In the cases that start with the tools there, pItem1 already lies in its place, so it
        // has to stay there rather than at its first position.
        Vec2 before = node("pItem1")->getPosition();
        // Tool 1 is started before the mark, so its own selection sound is not counted against the
        // second tap.
        if (c.target == "560,430") s.play("tap btn1\nwait 0.1");
        size_t m = s.mark();
        s.play("tap " + c.target + "\nwait 3");
        EXPECT_EQ(s.anims("bOpen", m), 0u);
        EXPECT_EQ(s.effects("selection.mp3", m), 0u);
        EXPECT_EQ(s.effects("room-cleaning/speaking/place-items.mp3", m), 0u);
        // Counted from index 0, over the whole play, as no case gets as far as moving a bed piece.
        EXPECT_EQ(s.anims("bedItem1Move", 0), 0u);
        EXPECT_EQ(node("pItem1")->getPosition(), before);
    }
}

TEST(GamePlayScenceBabyFirstDayTest, TheToolsStartOnceWhateverTheWayTheThingsArePutBack) {
    struct Case {
        const char* name;
        double between;  // seconds between the two taps
    };
    // 8 s is longer than the 6.0 s the tools take to be ready, so a start caused by the first
    // thing alone would show. With 0.1 s the second tap falls into the first one's steps.
    for (Case c : {Case{"one, then the other much later", 8}, Case{"both at once", 0.1}}) {
        SCOPED_TRACE(c.name);
        StoryPlay s = roomCleaning();
        untilPutBackArmed(s);
        size_t first = s.mark();
        s.play("tap pItem1\nwait " + std::to_string(c.between));
        // One thing alone never brings the tools.
        EXPECT_EQ(s.anims("btn1Move", first), 0u);
        size_t m = s.mark();
        // The tools are due 6.0 s after this tap; the other 2 s leave room for a second start to
        // show up.
        double second = s.play("tap pItem2\nwait 8");
        EXPECT_EQ(s.anims("btn1Move", first), 1u);
        EXPECT_EQ(s.anims("btn1Anim", first), 1u);
        // The bin's own completion sound came before the mark, so the single one here belongs to
        // the things put back.
        EXPECT_EQ(s.effects("completion.mp3", first), 1u);
        expectFirst(s, second, {anim("btn1Move", 5.2), anim("btn1Anim", 6.0)}, m, "tools");
    }
}

// The last two broken things dropped within a second of each other lead on once.
TEST(GamePlayScenceBabyFirstDayTest, BrokenThingsDroppedCloseTogetherArmTheThingsToPutBackOnce) {
    StoryPlay s = roomCleaning();
    untilBrokenThingsArmed(s);
    size_t first = s.mark();
    binItem(s, 1);
    double second = binItem(s, 2);
    size_t m = s.mark();
    double third = binItem(s, 3);
    // Guards the case itself: the third thing has to be taken before the second one's closing step
    // at 1.0 s. If the drags took longer, the test would no longer cover the overlap.
    ASSERT_LT(third - second, 1.0);
    // The last row is due at 3.0 s, and a second run set off by the earlier drop would come within
    // this time too.
    ASSERT_TRUE(s.run.run("wait 4"));
    EXPECT_EQ(s.anims("bMoveBack", first), 1u);
    EXPECT_EQ(s.effects("completion.mp3", first), 1u);
    // Counts from before the first drop: the gate opens once for all three things.
    EXPECT_EQ(s.run.trace().count("setting", {{"value", "true"}}, first), 1u);
    expectFirst(s, third, {anim("bMoveBack", 1.2), setting("true", 3.0)}, m, "bin full");
}

TEST(GamePlayScenceBabyFirstDayTest, HomeDuringAToolCancelsEveryLaterRow) {
    StoryPlay s = roomCleaning();
    untilToolsArmed(s);
    size_t m = s.mark();
    // Home is tapped 1 s after the tool, before its first step at 1.5 s. The 10 s in the next
    // scene run past btn2Anim at 8.5 s, so a step that outlived the scene would show.
    s.play("tap btn1\nwait 1\ntap home\nwait-for scene GamePlaySceneSelection 2\nwait 10");
    for (const char* later : {"cleanerAnim", "btn2Move", "btn2Anim"})
        EXPECT_EQ(s.anims(later, m), 0u) << later;
    EXPECT_EQ(s.effects("room-cleaning/spider-cleaning.mp3", m), 0u);
    EXPECT_EQ(s.effects("completion.mp3", m), 0u);
}

// Broken things lying on one another are all taken by one touch; the last one found is dragged.
TEST(GamePlayScenceBabyFirstDayTest, OneTouchOnBrokenThingsLyingOnOneAnotherMarksThemAllAndDragsTheLast) {
    StoryPlay s = roomCleaning();
    untilBrokenThingsArmed(s);
    // Puts items 1 and 2 on the resting place of item 3, so that one press hits all three.
    for (int n : {1, 2}) node("item" + std::to_string(n))->setPosition(kItemRest[2]);
    size_t m = s.mark();
    s.play("press " + std::to_string(kItemRest[2].x) + "," + std::to_string(kItemRest[2].y) +
           "\nmove 300,500");
    // Each of the three things opens the bin and speaks, though only item3 follows the finger.
    EXPECT_EQ(s.anims("bOpen", m), 3u);
    EXPECT_EQ(s.effects("room-cleaning/speaking/put-in-dustbin.mp3", m), 3u);
    EXPECT_EQ(node("item3")->getPosition(), Vec2(300, 500));
    EXPECT_EQ(node("item1")->getPosition(), kItemRest[2]);
    EXPECT_EQ(node("item2")->getPosition(), kItemRest[2]);
    ASSERT_TRUE(s.run.run("release 300,500"));
    // Released away from the bin, the dragged thing returns to its resting place.
    EXPECT_EQ(node("item3")->getPosition(), kItemRest[2]);
}

}  // namespace
