// Room cleaning, played as a child would: broken things into the dustbin, two things put back, the
// three cleaning tools and the bed, checked against the scene's timing tables.
#include <string>

#include "tests/game/story_rows.h"

namespace {

using engine::Vec2;
using story::anim;
using story::burst;
using story::effect;
using story::kFrame;
using story::Mark;
using story::stopAll;

// Both starts the story and is compared with screen() after the finish, so the odd spelling has to
// stay exactly as the program uses it.
const char* const kScene = "GamePlayScenceBabyFirstDay";
// Where broken thing n lies at first, at index n - 1. The tests compare with ==, so a thing that
// jumps back must land on exactly these values.
const Vec2 kItemRest[3] = {{84.5f, 37.62f}, {375.06f, 282.64f}, {213.87f, 63.76f}};

// Each until... helper plays the story from the opening up to the moment its step accepts touches,
// and starts by calling the helper for the step before. So call just one of them on a fresh
// instance: a second call would try to replay steps that are already over.
struct RoomCleaning : story::Play {
    RoomCleaning() : Play(kScene) {}

    // The opening has armed the broken things (the basket came in 1.2 s before).
    void untilBrokenThingsArmed() {
        waitFor("event anim name=bMove");
        act("wait 1.25");
    }
    // Drags broken thing n into the dustbin; the mark is the moment it was taken.
    Mark binItem(int n) {
        // The mark keeps the index of the press but gets the time of the put-in-basket sound.
        // Counts from it therefore include what the press itself caused, while rows checked
        // against it are timed from the taking.
        Mark m = touch("drag item" + std::to_string(n) + " dmgBasket 10");
        m.t = run.timeOf("effect", {{"file", "vacations-on-mountain/put-in-basket.mp3"}}, m.index);
        return m;
    }
    // The three drags follow one another without a wait; the gate that reopens 3.0 s after the
    // third taking is the sign that pItem1 and pItem2 can be tapped.
    void untilPutBackArmed() {
        untilBrokenThingsArmed();
        for (int n = 1; n <= 3; ++n) binItem(n);
        waitFor("event setting key=touchState value=true");
    }
    void untilToolsArmed() {
        untilPutBackArmed();
        tap("pItem1");
        tap("pItem2");
        waitFor("event anim name=btn1Anim");
    }
};

TEST(RoomCleaning, PlaysFromItsOpeningToTheLevelUpAtLevelThree) {
    RoomCleaning s;
    s.untilBrokenThingsArmed();
    // The opening runs from the layer's entry; the entry's end only plays the start sound.
    s.expectRows(s.entry, {anim("girlMove", 0.8), effect("room-cleaning/speaking/start.mp3", 0.8),
                           anim("popupAnim1", 3.8), effect("room-cleaning/speaking/popup.mp3", 3.8),
                           anim("girlMoveBack", 8.8), anim("bMove", 10.0)});
    // Rows timed from the entry tell the two starting points apart: girlMove comes at 0.8 s after
    // the entry, which is 0.3 s after ready; an opening that began at ready would put it at 1.3 s.
    EXPECT_NEAR(s.ready.t - s.entry.t, 0.5, kFrame);  // the opening began during the entry fade
    s.expectRows(s.ready, {effect("sounds/startSP.mp3", 0)});
    EXPECT_EQ(s.run.trace().count("effect", {{"file", "sounds/startSP.mp3"}}), 1u);

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("broken thing " + std::to_string(n));
        Mark press = s.touch("drag item" + std::to_string(n) + " dmgBasket 10");
        // Two clocks run here: the bin opens and the voice speaks at the press, but closing and
        // all that follows the third thing count from this moment, which depends on how long the
        // drag takes.
        double taken =
            s.run.timeOf("effect", {{"file", "vacations-on-mountain/put-in-basket.mp3"}}, press.index);
        double lifted = s.run.timeOf("touch", {{"phase", "ended"}}, press.index);
        s.expectRows(press, {anim("bOpen", 0), effect("room-cleaning/speaking/put-in-dustbin.mp3", 0)});
        EXPECT_LT(taken, lifted);  // taken before the finger lifts
        // The wait must outlast the rows checked next: 1.1 s covers bClose at 1.0 s, while the
        // third thing needs the gate to reopen at 3.0 s.
        s.act(n < 3 ? "wait 1.1" : "wait-for event setting key=touchState value=true");
        s.expectRows(press, taken, {anim("bClose", 1.0)});
        EXPECT_NEAR(s.node("item" + std::to_string(n))->getScale(), 0, 1e-6);
        if (n == 3) {
            // The touch gate is closed for the 2 s until the things to put back are armed.
            s.expectRows(press, taken,
                         {{"setting", "value", "false", 1.0},
                          effect("completion.mp3", 1.2),
                          burst(1.2),
                          anim("bMoveBack", 1.2),
                          {"setting", "value", "true", 3.0}});
        }
    }

    Mark first = s.tap("pItem1");
    s.act("wait 1");
    s.expectRows(first, {effect("selection.mp3", 0), effect("room-cleaning/speaking/place-items.mp3", 0.3)});
    EXPECT_EQ(s.node("pItem1")->getPosition(), s.node("pItemShadow1")->getPosition());
    EXPECT_FALSE(s.node("pItemShadow1")->isVisible());
    Mark second = s.tap("pItem2");
    // At 2.3 s the father stands inside; his position has to be read before the wait for btn1Anim
    // at 6.0 s, because by then he has left.
    s.act("wait 2.3");
    EXPECT_EQ(s.node("dady")->getPosition(), Vec2(180, 350));  // the father has walked in
    s.waitFor("event anim name=btn1Anim");
    EXPECT_EQ(s.node("dady")->getPosition(), Vec2(-400, 350));  // ... and off again
    s.expectRows(second,
                 {effect("room-cleaning/speaking/place-items.mp3", 0.3), effect("completion.mp3", 0.8),
                  burst(0.8), anim("btn1Move", 5.2), anim("btn1Anim", 6.0)});

    Mark tool1 = s.tap("btn1");
    // Waits for the latest row of the table, 8.5 s after the tap, so that the whole step is in the
    // trace before it is checked. The later steps do the same.
    s.waitFor("event anim name=btn2Anim");
    s.expectRows(
        tool1, {effect("selection.mp3", 0), anim("btn1MoveBack", 0), anim("cleanerAnim", 1.5),
                effect("room-cleaning/spider-cleaning.mp3", 1.5), stopAll(7.5), effect("completion.mp3", 7.5),
                burst(7.5), anim("btn2Move", 7.5), anim("btn2Anim", 8.5)});
    // The sound loops, so it would not end by itself: it starts at 1.5 s and the stop-all at 7.5 s
    // silences it.
    EXPECT_EQ(
        s.run.trace().count("effect", {{"file", "room-cleaning/spider-cleaning.mp3"}, {"loop", "true"}}), 1u);

    Mark tool2 = s.tap("btn2");
    // 9 s falls between the end of the wash at 7 s and btn3Move at 10.5 s, while the mother is
    // still in the room.
    s.act("wait 9");
    EXPECT_EQ(s.node("Girl")->getPosition(), Vec2(400, 147.49f));  // the mother has walked in
    s.waitFor("event anim name=btn3Anim");
    EXPECT_EQ(s.node("Girl")->getPosition(), Vec2(-400, 147.49f));
    s.expectRows(tool2,
                 {anim("btn2MoveBack", 0), anim("paintAnim", 1), effect("room-cleaning/water-clean.mp3", 1),
                  stopAll(7), burst(7), anim("btn3Move", 10.5),
                  effect("room-cleaning/speaking/mirrors-clean.mp3", 11.5), anim("btn3Anim", 11.5)});
    // The wash ends with "completion.mp3" twice, in the same frame.
    auto done = s.run.trace().find("effect", {{"file", "completion.mp3"}}, tool2.index);
    // An ASSERT, because the next lines index both entries. The search starts at tool2, which
    // leaves out the completion sounds of the earlier steps.
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NEAR(done[0]->t - tool2.t, 7, kFrame);
    EXPECT_EQ(done[1]->t, done[0]->t);

    Mark tool3 = s.tap("btn3");
    s.waitFor("event effect file=room-cleaning/speaking/arrange-bed.mp3");
    s.expectRows(tool3,
                 {anim("btn3MoveBack", 0), anim("soapAnim", 1), effect("room-cleaning/dust-clean.mp3", 1),
                  stopAll(7.5), effect("completion.mp3", 7.5), burst(7.5), anim("bedCome", 9.5),
                  anim("bedItem1Anim", 10.5), effect("room-cleaning/speaking/arrange-bed.mp3", 10.9)});

    // Pieces 1 and 2 each lead to the hint for the next one, for example sItem1 to bedItem2Anim at
    // 1.7 s. The third has no successor and moves the whole bed instead, so it is checked
    // separately.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("bed piece " + std::to_string(n));
        Mark piece = s.tap("sItem" + std::to_string(n));
        s.waitFor("event anim name=bedItem" + std::to_string(n + 1) + "Anim");
        s.expectRows(piece, {effect("selection.mp3", 0), anim("bedItem" + std::to_string(n) + "Move", 0.5),
                             effect("room-cleaning/join-pieces.wav", 1.3),
                             anim("bedItem" + std::to_string(n + 1) + "Anim", 1.7)});
    }
    Mark last = s.tap("sItem3");
    s.waitFor("event effect file=congradulation.mp3");
    s.act("wait 0.5");
    s.expectRows(
        last, {anim("bedItem3Move", 0.5), effect("room-cleaning/join-pieces.wav", 1.3), anim("bedMove", 2.0),
               effect("completion.mp3", 2.8), burst(2.8), effect("congradulation.mp3", 3.6)});
    EXPECT_NE(s.levelShown().find("levelupNumebrs/3.png"), std::string::npos) << s.levelShown();
    // The level-up overlay lies over the story; the screen itself has not changed.
    EXPECT_EQ(s.screen(), kScene);
    s.expectNothingMissing();
}

TEST(RoomCleaning, ABrokenThingReleasedAwayFromTheBinJumpsBackAndCanBeTakenAgain) {
    RoomCleaning s;
    s.untilBrokenThingsArmed();
    Mark m = s.touch("drag item2 300,650 10");
    // Counted right after the release with no wait: a miss closes the bin at once, whereas a taken
    // thing closes it 1.0 s later.
    EXPECT_EQ(s.count(m, "anim", "name", "bClose"), 1u);
    EXPECT_EQ(s.count(m, "effect", "file", "vacations-on-mountain/put-in-basket.mp3"), 0u);
    EXPECT_EQ(s.node("item2")->getPosition(), kItemRest[1]);
    // A move after the release does not drag it.
    s.act("move 300,650");
    EXPECT_EQ(s.node("item2")->getPosition(), kItemRest[1]);
    Mark again = s.binItem(2);
    // The time is negative when the put-in-basket sound never came, so this proves the second drag
    // was accepted.
    EXPECT_GT(again.t, 0);
}

TEST(RoomCleaning, TouchesOutOfTurnDoNothingAndNoStepRunsTwice) {
    struct Case {
        const char* name;
        // A pointer to one of the until... helpers, so that each case brings its own new scene to
        // the stage it needs.
        void (RoomCleaning::*until)();
        std::string target;
    };
    const Case cases[] = {
        {"a thing to put back before the bin is full", &RoomCleaning::untilBrokenThingsArmed, "pItem1"},
        {"a bed piece before its turn", &RoomCleaning::untilToolsArmed, "110,600"},
        {"a thing put back a second time", &RoomCleaning::untilToolsArmed, "pItem1"},
        {"tool 1's place again while tool 1 runs", &RoomCleaning::untilToolsArmed, "560,430"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomCleaning s;
        (s.*c.until)();
        // Read after the stage is reached: in the cases that run up to the tools, pItem1 already
        // lies on its shadow and must stay there.
        Vec2 before = s.node("pItem1")->getPosition();
        // This tap belongs to the set-up. It comes before the mark below, so its own selection
        // sound is not counted against the touch under test.
        if (std::string(c.target) == "560,430") s.tap("btn1");
        s.act("wait 0.1");
        Mark m = s.tap(c.target);
        s.act("wait 3");
        EXPECT_EQ(s.count(m, "effect", "file", "selection.mp3"), 0u);
        EXPECT_EQ(s.count(m, "effect", "file", "room-cleaning/speaking/place-items.mp3"), 0u);
        EXPECT_EQ(s.run.trace().count("anim", {{"name", "bedItem1Move"}}), 0u);
        EXPECT_EQ(s.node("pItem1")->getPosition(), before);
    }
}

TEST(RoomCleaning, TheToolsStartOnceWhateverTheWayTheThingsArePutBack) {
    struct Case {
        const char* name;
        double between;  // seconds between the two taps
    };
    // 8 s is longer than the 5.2 s from the second tap to btn1Move, so tools started by the first
    // thing alone would already show in the trace when the second is tapped.
    for (Case c : {Case{"one, then the other much later", 8}, Case{"both at once", 0.1}}) {
        SCOPED_TRACE(c.name);
        RoomCleaning s;
        s.untilPutBackArmed();
        Mark first = s.tap("pItem1");
        s.act("wait " + std::to_string(c.between));
        // One thing alone never brings the tools.
        EXPECT_EQ(s.count(first, "anim", "name", "btn1Move"), 0u);
        Mark second = s.tap("pItem2");
        s.act("wait 8");
        // Counted from the first tap, so a start caused by either tap is included and a double one
        // gives 2.
        EXPECT_EQ(s.count(first, "anim", "name", "btn1Move"), 1u);
        EXPECT_EQ(s.count(first, "anim", "name", "btn1Anim"), 1u);
        EXPECT_EQ(s.count(first, "effect", "file", "completion.mp3"), 1u);
        s.expectRows(second, {anim("btn1Move", 5.2), anim("btn1Anim", 6.0)});
    }
}

// The last two broken things dropped within a second of each other lead on once.
TEST(RoomCleaning, BrokenThingsDroppedCloseTogetherArmTheThingsToPutBackOnce) {
    RoomCleaning s;
    s.untilBrokenThingsArmed();
    Mark first = s.binItem(1);
    Mark second = s.binItem(2);
    Mark third = s.binItem(3);
    // Makes sure the situation really arises: the third thing must be taken before the second
    // one's bClose, due 1.0 s after its taking.
    ASSERT_LT(third.t - second.t, 1.0);
    s.act("wait 4");
    EXPECT_EQ(s.count(first, "anim", "name", "bMoveBack"), 1u);
    EXPECT_EQ(s.count(first, "effect", "file", "completion.mp3"), 1u);
    EXPECT_EQ(s.count(first, "setting", "value", "true"), 1u);
    s.expectRows(third, {anim("bMoveBack", 1.2), {"setting", "value", "true", 3.0}});
}

TEST(RoomCleaning, HomeDuringAToolCancelsEveryLaterRow) {
    RoomCleaning s;
    s.untilToolsArmed();
    Mark tool = s.tap("btn1");
    // Leaves 0.5 s before cleanerAnim, the first delayed row at 1.5 s, so all of them are still
    // pending when home is tapped. The 10 s wait later runs past the last one, btn2Anim at 8.5 s.
    s.act("wait 1");
    s.tap("home");
    s.waitFor("scene GamePlaySceneSelection", 2);
    s.act("wait 10");
    for (const char* later : {"cleanerAnim", "btn2Move", "btn2Anim"})
        EXPECT_EQ(s.count(tool, "anim", "name", later), 0u);
    EXPECT_EQ(s.count(tool, "effect", "file", "room-cleaning/spider-cleaning.mp3"), 0u);
    EXPECT_EQ(s.count(tool, "effect", "file", "completion.mp3"), 0u);
}

// Broken things lying on one another are all taken by one touch; the last one found is dragged.
TEST(RoomCleaning, OneTouchOnBrokenThingsLyingOnOneAnotherMarksThemAllAndDragsTheLast) {
    RoomCleaning s;
    s.untilBrokenThingsArmed();
    // Items 1 and 2 are laid on item 3's resting place, so that one press hits all three.
    for (int n : {1, 2}) s.node("item" + std::to_string(n))->setPosition(kItemRest[2]);
    // No release yet: the positions below are read in mid-drag, when item3 alone has followed the
    // finger.
    Mark m = s.touch("press " + s.at(kItemRest[2]) + "\nmove 300,500");
    EXPECT_EQ(s.count(m, "anim", "name", "bOpen"), 3u);
    EXPECT_EQ(s.count(m, "effect", "file", "room-cleaning/speaking/put-in-dustbin.mp3"), 3u);
    EXPECT_EQ(s.node("item3")->getPosition(), Vec2(300, 500));
    EXPECT_EQ(s.node("item1")->getPosition(), kItemRest[2]);
    EXPECT_EQ(s.node("item2")->getPosition(), kItemRest[2]);
    // Released away from the bin, the dragged thing returns to its own resting place, as a single
    // one does.
    s.act("release 300,500");
    EXPECT_EQ(s.node("item3")->getPosition(), kItemRest[2]);
}

}  // namespace
