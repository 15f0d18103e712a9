// Calling a friend played as a child plays it: the phone button, the three dialling taps with the
// hand hint, the friends' call, the girl's idle loop; taps out of turn; next restarts the scene.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/driver.h"
#include "scenes/GamePlayScenceCallingFriend.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Drives the scene through scripted waits and taps, then checks the recorded trace and the visible
// flags of nodes. The fixture starts the scene and notes when it was entered and when it became
// ready; tests measure delays from those times or from the time a tap returns. Trace indexes taken
// before a step keep older events out of later checks. One test plays the whole call, one follows
// the idle loop and one tries taps that must be ignored. This tolerance is one frame at 30 per
// second, plus a little for rounding.
constexpr double kFrame = 1.0 / 30 + 1e-6;

struct Row {
    double at;
    const char* ev;
    Fields fields;
};

class CallingFriendStory : public ::testing::Test {
protected:
    void SetUp() override {
        engine::clearMissingReports();
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlayScenceCallingFriend::createScene());
        ASSERT_TRUE(run.run("wait-for scene GamePlayScenceCallingFriend 5"));
        entered = run.timeOf("scene", {{"name", "GamePlayScenceCallingFriend"}, {"phase", "enter"}});
        ready = run.timeOf("scene", {{"name", "GamePlayScenceCallingFriend"}, {"phase", "ready"}});
    }
    // Returns the game time of the touch, which callers use as the anchor for rows. The index is
    // taken before the tap, so an earlier touch cannot be picked up.
    double tap(const std::string& target) {
        size_t mark = run.trace().size();
        EXPECT_TRUE(run.run("tap " + target));
        return run.timeOf("touch", {{"phase", "began"}}, mark);
    }
    // The n-th event of each row (counted from `from`) comes at the anchor plus its delay.
    void expectRows(double anchor, const std::vector<Row>& rows, size_t from = 0) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.ev) + " " + (r.fields.empty() ? "" : r.fields.front().second) +
                         " at " + std::to_string(r.at));
            auto found = run.trace().find(r.ev, r.fields, from);
            bool met = false;
            // One matching event near the due time is enough, and others elsewhere do no harm.
            // With anchor 10 and delay 2.5, an event from about 12.467 to 12.533 passes.
            for (auto* e : found) met = met || std::abs(e->t - anchor - r.at) <= kFrame;
            EXPECT_TRUE(met) << found.size() << " found";
        }
    }
    static Fields anim(const char* name) { return {{"name", name}}; }
    // Reads the node's own flag, not its parents'. A path that finds no node counts as not shown,
    // so a false result does not prove that the node exists.
    bool shown(const char* path) {
        engine::Node* n = Driver::findPath(path);
        return n && n->isVisible();
    }

    GameRun run{{.launch = false}};
    // Two anchors: the opening is timed from `ready`, the girl's idle loop from `entered`.
    double entered = -1, ready = -1;
};

TEST_F(CallingFriendStory, DialsThreeNumbersAndTheFriendsComeTalkAndLeave) {
    // This pulse is the last row of the opening, so the earlier rows are already in the trace when
    // they are checked.
    ASSERT_TRUE(run.run("wait-for event anim name=PhoneButtonAni 12"));
    expectRows(ready, {{0, "effect", {{"file", "sounds/startSP.mp3"}}},
                       {1, "anim", anim("GirlPopUpComing")},
                       {2.5, "anim", {{"name", "lipsAni"}, {"loop", "true"}}},
                       {5.5, "anim", {{"name", ""}, {"frame", "50"}, {"pause", "true"}}},
                       {5.5, "anim", anim("GirlPopUpout")},
                       {7.5, "anim", anim("ShowText")},
                       {7.5, "anim", anim("PhoneButtonComing")},
                       {9, "anim", {{"name", "PhoneButtonAni"}, {"loop", "true"}}}});

    size_t mark = run.trace().size();
    ASSERT_FALSE(shown("Moble1"));
    double t = tap("Button1");
    expectRows(t, {{0, "anim", anim("RemovePhoneButton")}}, mark);
    EXPECT_TRUE(shown("Moble1"));
    EXPECT_FALSE(shown("hand"));
    for (int dial = 1; dial <= 3; ++dial) {
        SCOPED_TRACE("dial " + std::to_string(dial));
        // The hand comes back 1 s after the tap before, and points at the phone.
        ASSERT_TRUE(run.run("wait 0.9"));
        // Still hidden 0.9 s after the previous tap; the next wait allows 0.2 s more, so the hand
        // must appear by about 1.1 s.
        EXPECT_FALSE(shown("hand"));
        ASSERT_TRUE(run.run("wait-for visible hand 0.2"));
        std::string number = "MobiNo" + std::to_string(dial);
        EXPECT_FALSE(shown(number.c_str()));
        // Both `mark` and `t` move on with each dial, so after the loop they belong to the third
        // tap, which anchors the call.
        mark = run.trace().size();
        t = tap("Moble1");
        EXPECT_TRUE(shown(number.c_str()));
        EXPECT_FALSE(shown("hand"));
    }
    // The friends' call, counted from the third dialling tap.
    ASSERT_TRUE(run.run("wait 11"));
    expectRows(t,
               {{2.5, "anim", {{"name", "lipsAni1"}, {"loop", "true"}}},
                {6.5, "anim", {{"name", "lipAni"}, {"loop", "true"}}}},
               mark);
    EXPECT_FALSE(shown("hand"));
    for (const char* gone : {"Moble1", "MobiNo1", "MobiNo2", "MobiNo3"}) EXPECT_FALSE(shown(gone)) << gone;
    EXPECT_EQ(Driver::findPath("girlpop1")->getPosition(), engine::Vec2(204, 1200.99f));
    EXPECT_EQ(Driver::findPath("girlpop2")->getPosition(), engine::Vec2(1200, 177.59f));

    // After the call nothing answers but the next button, which starts the scene anew.
    mark = run.trace().size();
    ASSERT_TRUE(run.run("tap Moble1\ntap Button1\nwait 2"));
    // The girl and the backlight keep animating by themselves, so their events are subtracted;
    // what remains would come from the two taps.
    EXPECT_EQ(run.trace().count("anim", {}, mark) - run.trace().count("anim", {{"node", "girl"}}, mark) -
                  run.trace().count("anim", {{"node", "backlight"}}, mark),
              0u);
    ASSERT_TRUE(run.run("tap 210,900\nwait-for scene GamePlayScenceCallingFriend 2"));
    EXPECT_EQ(run.trace().count("scene", {{"name", "GamePlayScenceCallingFriend"}, {"phase", "enter"}}), 2u);
    // The streamed `front()` is evaluated only when the check fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

TEST_F(CallingFriendStory, TheGirlBreathesMovesHerLipsAndHairAndHerCapForever) {
    // Long enough for the third breath, due at 35.5 s, but not for the third cycle's next step at
    // 39.5 s.
    ASSERT_TRUE(run.run("wait 36"));
    std::vector<Row> rows;
    for (double cycle : {0.0, 17.0}) {
        rows.push_back({cycle + 1.5, "anim", {{"node", "girl"}, {"name", "Breath"}, {"loop", "false"}}});
        rows.push_back({cycle + 5.5, "anim", {{"node", "girl"}, {"name", "lipandHair"}}});
        rows.push_back({cycle + 11, "anim", {{"node", "girl"}, {"name", "CapAni"}}});
    }
    expectRows(entered, rows);
    EXPECT_EQ(run.trace().count("anim", {{"node", "girl"}, {"name", "Breath"}}), 3u);  // 1.5, 18.5, 35.5
}

TEST_F(CallingFriendStory, TapsOutOfTurnDoNothing) {
    struct Case {
        const char* what;
        const char* before;  // what is played before the tap
        const char* target;
        const char* mustNotShow;
    };
    // The button slides in at 7.5 s and pulses from 9 s, so a wait of 8 falls between the two,
    // while 10 falls after the pulse begins. The third case repeats the dialling tap after 0.5 s.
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
        // Restarts the scene so that no case inherits the progress of the one before. The trace
        // keeps growing, hence the fresh index below.
        SetUp();
        ASSERT_TRUE(run.run(c.before));
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(std::string("tap ") + c.target));
        EXPECT_FALSE(shown(c.mustNotShow));
        // Counted from after the preparation, because the third case taps the phone button there
        // and plays this animation legitimately.
        EXPECT_EQ(run.trace().count("anim", anim("RemovePhoneButton"), mark), 0u);
        EXPECT_EQ(run.trace().count("effect", {}, mark), 0u);  // the taps play no sounds
    }
}

}  // namespace
