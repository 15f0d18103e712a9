// The first visit to the doctor, played as a child would: four treatment buttons in turn, the last
// one weighing the baby, checked against the scene's treatment table.
#include <functional>
#include <string>
#include <vector>

#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

// The name serves twice: it starts the play, and at the end of the full play it is compared with
// the screen still shown.
const char* const kScene = "GamePlayScenceBabyTreatment";

StoryPlay doctorVisit() {
    return StoryPlay(kScene);
}
// The rows from trace index `from` on, each the first of its kind, at its time after t0.
void expectFirst(StoryPlay& s, double t0, const std::vector<Expect>& rows, size_t from,
                 const std::string& what) {
    // First is needed because sounds such as completion.mp3 come back with every button, so only
    // the first one after `from` belongs to the table being checked.
    s.expectRows(t0, rows, from, what, StoryPlay::First);
}
std::string lit(int button) {
    // Stops as the button's animation begins. That moment differs from step to step: 3.4 s after
    // the tap before for buttons 2 and 3, but 4.5 s for button 4, which has its btn4Move first.
    return "wait-for event anim name=btn" + std::to_string(button) + "Anim 30";
}
// Treats with buttons 1..n-1, each when it lights; button n is then lit.
void untilButtonLit(StoryPlay& s, int n) {
    // With n = 2 this waits for button 1, taps it, waits for button 2 and leaves it untapped.
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
    for (int b = 1; b <= n; ++b) {
        ASSERT_TRUE(s.run.run(lit(b)));
        if (b < n) {
            ASSERT_TRUE(s.run.run("tap btn" + std::to_string(b)));
        }
    }
}

TEST(GamePlayScenceBabyTreatmentTest, PlaysFromItsEntryToTheLevelUpAtLevelSix) {
    StoryPlay s = doctorVisit();
    EXPECT_FALSE(Driver::findPath("pop")->isVisible());
    ASSERT_TRUE(s.run.run(lit(1)));
    // The entry's times count from the moment the scene is ready, while the later tables count
    // from their own tap.
    expectFirst(s, s.ready,
                {effect("first-visit-to-doctor/speaking/start.mp3", 0), anim("ButtonSAnim", 1.3),
                 effect("first-visit-to-doctor/speaking/popup.mp3", 2.8), anim("popupAnim3", 2.8),
                 anim("btn1Anim", 6.3)},
                0, "entry");
    EXPECT_TRUE(Driver::findPath("pop")->isVisible());

    // The mark goes before the tap, so the table takes in the tap's own rows at 0 s but nothing of
    // the step before. Without a fresh mark, button 2's praise would be matched against button
    // 1's.
    size_t m = s.mark();
    // t is the time of the tap, although the script then runs on until button 2 lights. That is
    // why btn2Anim is due at 3.4 and not at 0.
    double t = s.play("tap btn1\n" + lit(2));
    expectFirst(s, t,
                {effect("selection.mp3", 0), anim("btnClickAnim1", 0), effect("completion.mp3", 3.2),
                 burst(3.2), anim("btn2Anim", 3.4)},
                m, "button 1");

    m = s.mark();
    t = s.play("tap btn2\n" + lit(3));
    // The breathing stops where it is and starts again with the praise.
    expectFirst(
        s, t,
        {anim("btnClickAnim2", 0), event("anim", 0).with("pause", "true"), effect("ex_8.mp3", 0),
         anim("babyBreathAnim", 3.2), effect("completion.mp3", 3.2), burst(3.2), anim("btn3Anim", 3.4)},
        m, "button 2");
    // The pause row in the table names no node, so the node is checked here.
    EXPECT_EQ(s.run.trace().find("anim", {{"pause", "true"}}, m).front()->field("node"), "baby");

    m = s.mark();
    t = s.play("tap btn3\n" + lit(4));
    expectFirst(s, t,
                {anim("btnClickAnim3", 0), effect("first-visit-to-doctor/sip sound.mp3", 1.3),
                 anim("girlLipsing", 1.3), anim("babyBreathAnim", 3.2), burst(3.2),
                 effect("completion.mp3", 3.2), anim("btn4Move", 3.4), anim("btn4Anim", 4.5)},
                m, "button 3");

    m = s.mark();
    t = s.play("tap btn4\nwait 1");
    EXPECT_FALSE(Driver::findPath("baby")->isVisible());  // on the weighing machine
    // The sound is due 5.8 s after the tap. The extra half second lets the overlay come up before
    // its level is read.
    ASSERT_TRUE(s.run.run("wait-for event effect file=congradulation.mp3 30\nwait 0.5"));
    EXPECT_TRUE(Driver::findPath("baby")->isVisible());
    expectFirst(s, t,
                {anim("btnClickAnim4", 0), anim("WMAnim", 0), effect("first-visit-to-doctor/weight.mp3", 0.2),
                 stopAll(4.7), effect("completion.mp3", 4.7), burst(4.7), effect("congradulation.mp3", 5.8)},
                m, "button 4");
    // The weighing sound loops until the weighing stops every effect.
    EXPECT_EQ(s.run.trace().count("effect", {{"file", "first-visit-to-doctor/weight.mp3"}, {"loop", "true"}}),
              1u);
    EXPECT_TRUE(showsLevel(6));
    // The level-up is shown over the scene, so the current screen must not have changed.
    EXPECT_EQ(s.screen(), kScene);
    s.expectStrictClean();
}

TEST(GamePlayScenceBabyTreatmentTest, AButtonOutOfTurnOrUsedOrDuringTheWeighingDoesNothingButTheSparkle) {
    struct Case {
        const char* name;
        std::function<void(StoryPlay&)> until;
        int tapped;
    };
    // In the first case popupAnim3 starts at 2.8 s and btn1Anim at 6.3 s, so the tap comes 3.5 s
    // early. The others use buttons already played, not yet reached, or at work.
    const Case cases[] = {
        {"button 1 risen but not yet lit",
         [](StoryPlay& s) { ASSERT_TRUE(s.run.run("wait-for event anim name=popupAnim3 30")); }, 1},
        {"button 3 while button 2 is lit", [](StoryPlay& s) { untilButtonLit(s, 2); }, 3},
        {"button 1 again while button 2 is lit", [](StoryPlay& s) { untilButtonLit(s, 2); }, 1},
        {"button 4 again during the weighing",
         [](StoryPlay& s) {
             untilButtonLit(s, 4);
             ASSERT_TRUE(s.run.run("tap btn4\nwait 1"));
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryPlay s = doctorVisit();
        c.until(s);
        const std::string button = "btn" + std::to_string(c.tapped);
        // The box is read before the tap, since the sparkle is expected at the centre of the
        // button as it stood when touched.
        engine::Rect box = Driver::findPath(button)->getBoundingBox();
        size_t m = s.mark();
        s.play("tap " + button);
        // The sparkle shows that the touch did arrive, so the zero counts below mean it was
        // ignored and not that it was lost.
        auto* sparkle = Driver::findPath("touchSparkle");
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->getPosition(), engine::Vec2(box.getMidX(), box.getMidY()));
        ASSERT_TRUE(s.run.run("wait 2"));
        EXPECT_EQ(s.effects("selection.mp3", m), 0u);
        EXPECT_EQ(s.anims("btnClickAnim" + std::to_string(c.tapped), m), 0u);
    }
}

TEST(GamePlayScenceBabyTreatmentTest, HomeDuringTheWeighingCancelsEveryLaterRow) {
    StoryPlay s = doctorVisit();
    untilButtonLit(s, 4);
    // Marked after three treatments, whose own completion.mp3 would otherwise be counted.
    size_t m = s.mark();
    // Home comes 1 s into the weighing. The praise would be due at 4.7 s and the finish at 5.8 s,
    // so waiting 6 s more passes both.
    s.play("tap btn4\nwait 1\ntap home\nwait-for scene GamePlaySceneSelection 2\nwait 6");
    EXPECT_EQ(s.effects("completion.mp3", m), 0u);
    EXPECT_EQ(s.effects("congradulation.mp3", m), 0u);
}

}  // namespace
