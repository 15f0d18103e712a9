// The first visit to the doctor, played as a child would: four treatment buttons in turn, the last
// one weighing the baby, checked against the scene's treatment table.
#include <functional>
#include <string>

#include "tests/game/story_rows.h"

namespace {

using story::anim;
using story::burst;
using story::effect;
using story::Mark;
using story::stopAll;

// Handed to story::Play and compared with the current screen after the level-up, so the level-up
// has to appear without a change of screen.
const char* const kScene = "GamePlayScenceBabyTreatment";

struct DoctorVisit : story::Play {
    DoctorVisit() : Play(kScene) {}

    // Treats with buttons 1..n-1, each when it lights; button n is then lit.
    void untilButtonLit(int n) {
        // The last tap is left to the caller, which may need its Mark. With n = 2 this waits for
        // btn1Anim, taps btn1, waits for btn2Anim and returns.
        for (int b = 1; b <= n; ++b) {
            waitFor("event anim name=btn" + std::to_string(b) + "Anim");
            if (b < n) tap("btn" + std::to_string(b));
        }
    }
};

TEST(DoctorVisit, PlaysFromItsEntryToTheLevelUpAtLevelSix) {
    DoctorVisit s;
    // Has to come before the first wait, which lets the game run on: the popup comes in at 2.8 s
    // and the same node must be visible once button 1 lights.
    EXPECT_FALSE(s.node("pop")->isVisible());
    s.waitFor("event anim name=btn1Anim");
    s.expectRows(s.ready, {effect("first-visit-to-doctor/speaking/start.mp3", 0), anim("ButtonSAnim", 1.3),
                           effect("first-visit-to-doctor/speaking/popup.mp3", 2.8), anim("popupAnim3", 2.8),
                           anim("btn1Anim", 6.3)});
    EXPECT_TRUE(s.node("pop")->isVisible());

    // Each round times its rows from its own tap and checks them only after the next button has
    // lit, when the whole round is in the trace.
    Mark t1 = s.tap("btn1");
    s.waitFor("event anim name=btn2Anim");
    s.expectRows(t1, {effect("selection.mp3", 0), anim("btnClickAnim1", 0), effect("completion.mp3", 3.2),
                      burst(3.2), anim("btn2Anim", 3.4)});

    Mark t2 = s.tap("btn2");
    s.waitFor("event anim name=btn3Anim");
    // The breathing stops where it is and starts again with the praise.
    s.expectRows(t2, {anim("btnClickAnim2", 0),
                      {"anim", "pause", "true", 0},
                      effect("ex_8.mp3", 0),
                      anim("babyBreathAnim", 3.2),
                      effect("completion.mp3", 3.2),
                      burst(3.2),
                      anim("btn3Anim", 3.4)});
    // The pause row above does not say which node was paused, so the trace is searched again from
    // this tap's index.
    EXPECT_EQ(s.run.trace().find("anim", {{"pause", "true"}}, t2.index).front()->field("node"), "baby");

    Mark t3 = s.tap("btn3");
    s.waitFor("event anim name=btn4Anim");
    s.expectRows(t3, {anim("btnClickAnim3", 0), effect("first-visit-to-doctor/sip sound.mp3", 1.3),
                      anim("girlLipsing", 1.3), anim("babyBreathAnim", 3.2), burst(3.2),
                      effect("completion.mp3", 3.2), anim("btn4Move", 3.4), anim("btn4Anim", 4.5)});

    Mark t4 = s.tap("btn4");
    // One second in falls between the start of the weighing and its end at 4.7 s.
    s.act("wait 1");
    EXPECT_FALSE(s.node("baby")->isVisible());  // on the weighing machine
    s.waitFor("event effect file=congradulation.mp3");
    s.act("wait 0.5");
    EXPECT_TRUE(s.node("baby")->isVisible());
    s.expectRows(
        t4, {anim("btnClickAnim4", 0), anim("WMAnim", 0), effect("first-visit-to-doctor/weight.mp3", 0.2),
             stopAll(4.7), effect("completion.mp3", 4.7), burst(4.7), effect("congradulation.mp3", 5.8)});
    // The weighing sound loops until the weighing stops every effect.
    EXPECT_EQ(s.run.trace().count("effect", {{"file", "first-visit-to-doctor/weight.mp3"}, {"loop", "true"}}),
              1u);
    EXPECT_NE(s.levelShown().find("levelupNumebrs/6.png"), std::string::npos) << s.levelShown();
    EXPECT_EQ(s.screen(), kScene);
    s.expectNothingMissing();
}

TEST(DoctorVisit, AButtonOutOfTurnOrUsedOrDuringTheWeighingDoesNothingButTheSparkle) {
    struct Case {
        const char* name;
        std::function<void(DoctorVisit&)> until;
        int tapped;
    };
    const Case cases[] = {
        {"button 1 risen but not yet lit", [](DoctorVisit& s) { s.waitFor("event anim name=popupAnim3"); },
         1},
        {"button 3 while button 2 is lit", [](DoctorVisit& s) { s.untilButtonLit(2); }, 3},
        {"button 1 again while button 2 is lit", [](DoctorVisit& s) { s.untilButtonLit(2); }, 1},
        {"button 4 again during the weighing",
         [](DoctorVisit& s) {
             // Leaves button 4 lit but untapped; the tap after it starts the weighing, and the
             // case's own tap then comes about a second into it.
             s.untilButtonLit(4);
             s.tap("btn4");
             s.act("wait 1");
         },
         4},
    };
    // Each case plays a new visit, so progress made in one cannot change which button is lit in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorVisit s;
        c.until(s);
        const std::string button = "btn" + std::to_string(c.tapped);
        // Read before the tap, so the sparkle is compared with the button's centre as it was when
        // touched.
        engine::Rect box = s.node(button)->getBoundingBox();
        Mark m = s.tap(button);
        auto* sparkle = s.node("touchSparkle");
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->getPosition(), engine::Vec2(box.getMidX(), box.getMidY()));
        // Gives a late reaction time to show. The counts start at this tap's mark because the used
        // buttons already played their click animation when first tapped.
        s.act("wait 2");
        EXPECT_EQ(s.count(m, "effect", "file", "selection.mp3"), 0u);
        EXPECT_EQ(s.count(m, "anim", "name", "btnClickAnim" + std::to_string(c.tapped)), 0u);
    }
}

TEST(DoctorVisit, HomeDuringTheWeighingCancelsEveryLaterRow) {
    DoctorVisit s;
    s.untilButtonLit(4);
    Mark weigh = s.tap("btn4");
    s.act("wait 1");
    s.tap("home");
    s.waitFor("scene GamePlaySceneSelection", 2);
    // With the second before "home" this passes 7 s after the tap, beyond the rows due at 4.7 and
    // 5.8 s, so a timer that outlived the scene would be caught.
    s.act("wait 6");
    // Counted from the weighing tap, since buttons 1 to 3 each played completion.mp3 earlier.
    EXPECT_EQ(s.count(weigh, "effect", "file", "completion.mp3"), 0u);
    EXPECT_EQ(s.count(weigh, "effect", "file", "congradulation.mp3"), 0u);
}

}  // namespace
