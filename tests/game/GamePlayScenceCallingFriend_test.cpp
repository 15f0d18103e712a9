// Calling a friend played as a child plays it: the phone button, the three dialling taps with the
// hand hint, the friends' call, the girl's idle loop; taps out of turn; next restarts the scene.
#include <string>
#include <vector>

#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;

const char* const kScene = "GamePlayScenceCallingFriend";

TEST(GamePlayScenceCallingFriendTest, DialsThreeNumbersAndTheFriendsComeTalkAndLeave) {
    StoryPlay s(kScene);
    // The button's pulse is the last row of the entry, due 9 s after the scene is ready, so the
    // whole table has run by then.
    ASSERT_TRUE(s.run.run("wait-for event anim name=PhoneButtonAni 12"));
    s.expectRows(s.ready,
                 {effect("sounds/startSP.mp3", 0), anim("GirlPopUpComing", 1),
                  anim("lipsAni", 2.5).with("loop", "true"),
                  event("anim", 5.5).with("name", "").with("frame", "50").with("pause", "true"),
                  anim("GirlPopUpout", 5.5), burst(5.5), anim("ShowText", 7.5),
                  anim("PhoneButtonComing", 7.5), anim("PhoneButtonAni", 9).with("loop", "true")},
                 s.begin, "entry");

    size_t mark = s.mark();
    ASSERT_FALSE(visible("Moble1"));
    double t = s.play("tap Button1");
    s.expectRows(t, {anim("RemovePhoneButton", 0)}, mark, "phone button");
    EXPECT_TRUE(visible("Moble1"));
    EXPECT_FALSE(visible("hand"));
    // t and mark carry over from pass to pass: the first pass measures from the tap on the phone
    // button, the later ones from the dialling tap before.
    for (int dial = 1; dial <= 3; ++dial) {
        SCOPED_TRACE("dial " + std::to_string(dial));
        // The hand comes back 1 s after the tap before, with the burst, and points at the phone.
        ASSERT_TRUE(s.run.run("wait 0.9"));
        EXPECT_FALSE(visible("hand"));
        // The hand was still hidden at 0.9 s and gets 0.2 s more, so it must appear between 0.9
        // and 1.1 s after the tap.
        ASSERT_TRUE(s.run.run("wait-for visible hand 0.2"));
        s.expectRows(t, {burst(1)}, mark, "dial " + std::to_string(dial) + " armed");
        std::string number = "MobiNo" + std::to_string(dial);
        EXPECT_FALSE(visible(number));
        // Moved on only after the burst of this pass has been checked, so the next pass, or the
        // friends' call, finds just the burst that follows its own tap.
        mark = s.mark();
        t = s.play("tap Moble1");
        EXPECT_TRUE(visible(number));
        EXPECT_FALSE(visible("hand"));
    }
    // The friends' call, counted from the third dialling tap.
    ASSERT_TRUE(s.run.run("wait 11"));
    s.expectRows(t,
                 {burst(1), anim("lipsAni1", 2.5).with("loop", "true"),
                  anim("lipAni", 6.5).with("loop", "true"), burst(10.5)},
                 mark, "the friends' call");
    // The third tap brings its burst at 1 s like the others, but no hand, as there is nothing left
    // to dial.
    EXPECT_FALSE(visible("hand"));
    for (const char* gone : {"Moble1", "MobiNo1", "MobiNo2", "MobiNo3"}) EXPECT_FALSE(visible(gone)) << gone;
    // Both friends end outside the 640 by 960 picture, one past its height and the other past its
    // width.
    EXPECT_EQ(Driver::findPath("girlpop1")->getPosition(), engine::Vec2(204, 1200.99f));
    EXPECT_EQ(Driver::findPath("girlpop2")->getPosition(), engine::Vec2(1200, 177.59f));

    // After the call nothing answers but the next button, which starts the scene anew.
    mark = s.mark();
    ASSERT_TRUE(s.run.run("tap Moble1\ntap Button1\nwait 2"));
    // The girl's idle loop and the backlight keep animating whatever is touched, so their rows are
    // taken off the total. What remains would have to come from the two taps, and must be zero.
    EXPECT_EQ(s.run.trace().count("anim", {}, mark) - s.run.trace().count("anim", {{"node", "girl"}}, mark) -
                  s.run.trace().count("anim", {{"node", "backlight"}}, mark),
              0u);
    ASSERT_TRUE(s.run.run("tap 210,900\nwait-for scene GamePlayScenceCallingFriend 2"));
    // The restart enters a scene of the same name, so only a second enter row tells it from the
    // scene that was already there.
    EXPECT_EQ(s.run.trace().count("scene", {{"name", kScene}, {"phase", "enter"}}), 2u);
    s.expectStrictClean();
}

TEST(GamePlayScenceCallingFriendTest, TheGirlBreathesMovesHerLipsAndHairAndHerCapForever) {
    StoryPlay s(kScene);
    // The idle loop is timed from the scene's entry row, not from the moment it is ready.
    const double entered = s.run.trace().at(s.begin).t;
    ASSERT_TRUE(s.run.run("wait 36"));
    std::vector<Expect> rows;
    // One round lasts 17 s, so the second has Breath at 18.5, lipandHair at 22.5 and CapAni at 28
    // s. The 36 s played also reach the third Breath at 35.5 s, but not the lipandHair after it at
    // 39.5 s.
    for (double cycle : {0.0, 17.0}) {
        rows.push_back(anim("Breath", cycle + 1.5, "girl").with("loop", "false"));
        rows.push_back(anim("lipandHair", cycle + 5.5, "girl"));
        rows.push_back(anim("CapAni", cycle + 11, "girl"));
    }
    s.expectRows(entered, rows, s.begin, "idle loop");
    EXPECT_EQ(s.run.trace().count("anim", {{"node", "girl"}, {"name", "Breath"}}, s.begin),
              3u);  // 1.5, 18.5, 35.5
}

TEST(GamePlayScenceCallingFriendTest, TapsOutOfTurnDoNothing) {
    struct Case {
        const char* what;
        const char* before;  // what is played before the tap
        const char* target;
        // The node a wrongly accepted tap would bring up. It can be checked right after the tap,
        // because the phone and the numbers show at once when a tap is accepted.
        const char* mustNotShow;
    };
    // The phone button comes in at 7.5 s and pulses from 9 s, so a wait of 8 s finds it there but
    // not armed, and 10 s finds it armed. In the third case the second tap on the phone follows
    // the first by 0.5 s.
    const Case cases[] = {
        {"the phone button before it is armed", "wait 8", "Button1", "Moble1"},
        {"the phone before the phone button", "wait 10", "Moble1", "MobiNo1"},
        {"the phone again within 1 s of a dialling tap",
         "wait-for event anim name=PhoneButtonAni 12\ntap Button1\nwait 1.1\ntap Moble1\nwait 0.5", "Moble1",
         "MobiNo2"},
        {"the camera picture", "wait 10", "camera", "Moble1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryPlay s(kScene);
        ASSERT_TRUE(s.run.run(c.before));
        // Marked after the lead-in, because the third case rightly plays RemovePhoneButton there.
        size_t mark = s.mark();
        ASSERT_TRUE(s.run.run(std::string("tap ") + c.target));
        EXPECT_FALSE(visible(c.mustNotShow));
        EXPECT_EQ(s.anims("RemovePhoneButton", mark), 0u);
        EXPECT_EQ(s.run.trace().count("effect", {}, mark), 0u);  // the taps play no sounds
    }
}

}  // namespace
