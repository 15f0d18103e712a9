// The baby spa played as a child plays it: soap, shower, towel and dryer, each brought out by its
// button and rubbed over the baby, through to the level-up overlay.
#include <string>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/story_timing.h"

namespace {

using engine::Driver;
using engine::TraceEvent;

const char* const kScene = "GamePlayScenceBabySpa";
const char* const kSoapPrompt = "wait-for event effect file=spa-scene/speaking/soap.mp3\n";

int opacity(const char* path) {
    return Driver::findPath(path)->getOpacity();
}
// The moves of the finger recorded from `from` on.
std::vector<const TraceEvent*> moves(StoryPlay& s, size_t from) {
    return s.run.trace().find("touch", {{"phase", "moved"}}, from);
}
double stopAll(StoryPlay& s, size_t from) {
    return s.run.timeOf("effect-stop-all", {}, from);
}

// One step of the bath: its button, the node rubbed over, how many moves finish it (the first move
// onto the target counts too), the sound of the work and how often it plays in those moves, and the
// opacities of the foam and the drops it leaves.
struct Step {
    const char* button;
    const char* tool;
    const char* rubOver;
    int movesToFinish;
    const char* sound;
    size_t sounds;
    int foam, drops;
};
const Step kSteps[] = {
    // Soap: the foam comes in one step a hit and is done on the hit that finds it above 239.
    {"btn1", "item1", "faceSoap", 241, "spa-scene/soap.mp3", 8, 255, 0},
    // Shower: the foam goes from 255 and is done on the hit that finds it at 5.
    {"btn2", "item2", "faceSoap", 251, "spa-scene/shower.mp3", 4, 0, 255},
    // Towel: the drops go from 255 the same way.
    {"btn3", "item3", "drop", 251, "spa-scene/towel.mp3", 4, 0, 0},
    // Dryer: any move counts, far from the baby too; done on the 301st. Its sound keeps the
    // towel's count, which stood at 251: 300, 400 and 500.
    {"btn4", "item4", "title", 301, "spa-scene/dryer.mp3", 3, 0, 0},
};

TEST(GamePlayScenceBabySpaTest, PlaysFromTheEntryToTheLevelUpOverlay) {
    StoryPlay s(kScene);
    ASSERT_TRUE(s.run.run(kSoapPrompt));
    s.expectRows(s.ready, {effect("spa-scene/speaking/soap.mp3", 1.9)}, s.begin, "opening", StoryPlay::Once);

    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& step = kSteps[i];
        SCOPED_TRACE(step.tool);
        size_t tap = s.mark();
        double tapped = s.play(std::string("tap ") + step.button);
        EXPECT_EQ(s.effects("selection.mp3", tap), 2u);  // the button, and the tool under the finger
        // The tap takes the button and arms the tool as a rub on its frame: over its target (the
        // dryer anywhere), with the moves of the table.
        s.expectRows(tapped, {event("disarmed", 0).with("node", step.button)}, tap, "button",
                     StoryPlay::Once);
        auto rubArmed = s.run.trace().find("armed", {{"node", step.tool}, {"gesture", "rub"}}, tap);
        ASSERT_EQ(rubArmed.size(), 1u);
        EXPECT_ON_FRAME(rubArmed[0]->t, tapped, 0);
        EXPECT_EQ(rubArmed[0]->field("moves"), std::to_string(step.movesToFinish));
        const engine::Rect area =
            i < 3 ? Driver::findPath(step.rubOver)->getBoundingBox() : engine::Rect(0, 0, 640, 960);
        EXPECT_EQ(StoryPlay::boxField(rubArmed[0], "area"), area);
        EXPECT_EQ(s.armedNames(), std::vector<std::string>{step.tool});
        EXPECT_FALSE(visible(step.button));
        EXPECT_TRUE(visible(step.tool));

        size_t rub = s.mark();
        ASSERT_TRUE(s.run.run(std::string("rub ") + step.tool + " " + step.rubOver + " " +
                              std::to_string(step.movesToFinish + 20)));
        auto moved = moves(s, rub);
        ASSERT_GT(moved.size(), size_t(step.movesToFinish));
        double done = moved[step.movesToFinish - 1]->t;
        s.expectRows(done, {event("disarmed", 0).with("node", step.tool)}, rub, "rubbed", StoryPlay::Once);
        EXPECT_EQ(s.effects(step.sound, rub), step.sounds);
        for (auto* e : s.run.trace().find("effect", {{"file", step.sound}}, rub)) EXPECT_LT(e->t, done);
        EXPECT_ON_FRAME(stopAll(s, rub), done, 0);
        EXPECT_EQ(opacity("faceSoap"), step.foam);
        EXPECT_EQ(opacity("drop"), step.drops);

        ASSERT_TRUE(s.run.run("wait-for event effect file=completion.mp3 2"));
        s.expectRows(done, {effect("completion.mp3", 0.29)}, rub, "praise", StoryPlay::Once);
        // The burst with the praise, except after the dryer (the finish has its own).
        double completion = s.run.timeOf("effect", {{"file", "completion.mp3"}}, rub);
        double burst = s.run.timeOf("particle", {{"node", "burst"}, {"state", "reset"}}, rub);
        EXPECT_NEAR(burst, i < 3 ? completion : -1, 1e-6);
        EXPECT_FALSE(visible(step.tool));
        EXPECT_TRUE(visible(step.button));
    }

    // The finish 1.0 s after the dryer's "completion.mp3", with the overlay at level 4.
    size_t last = s.mark();
    ASSERT_TRUE(s.run.run("wait-for event effect file=congradulation.mp3 2\nwait 0.5"));
    double completion = s.run.trace().find("effect", {{"file", "completion.mp3"}}).back()->t;
    s.expectRows(completion, {effect("congradulation.mp3", 1.0), burst(1.0)}, last, "finish",
                 StoryPlay::Once);
    EXPECT_TRUE(showsLevel(4));
    s.expectStrictClean();
}

const engine::Vec2 kSoapHome{95.02f, 117.95f};

// Soap rubbed for a while and let go: the soap goes home, its button is offered again, and the foam
// and the count of moves stay, so the step finishes after the moves it still lacked.
TEST(GamePlayScenceBabySpaTest, ProgressStaysAcrossAnEarlyRelease) {
    StoryPlay s(kScene);
    ASSERT_TRUE(s.run.run(std::string(kSoapPrompt) + "tap btn1"));
    size_t first = s.mark();
    ASSERT_TRUE(s.run.run("rub item1 faceSoap 100"));  // 101 hits with the move onto the foam
    double released = s.run.trace().find("touch", {{"phase", "ended"}}, first).back()->t;
    EXPECT_EQ(opacity("faceSoap"), 101);
    // Let go early: the soap is taken back on the release, its button armed when it comes back.
    s.expectRows(released, {event("disarmed", 0).with("node", "item1")}, first, "released", StoryPlay::Once);
    EXPECT_EQ(s.effects("spa-scene/soap.mp3", first), 3u);
    EXPECT_ON_FRAME(stopAll(s, first), released, 0);
    // The soap glides home and is put away 0.29 s after the release; its button comes back then and
    // answers a tap on that very frame.
    s.waitToFrame(released, 0.29 - kFrameSeconds);
    EXPECT_TRUE(visible("item1"));
    EXPECT_FALSE(visible("btn1"));
    s.waitToFrame(released, 0.29);
    s.expectRows(released, {event("armed", 0.29).with("node", "btn1")}, first, "offered again",
                 StoryPlay::Once);
    EXPECT_FALSE(visible("item1"));
    EXPECT_TRUE(visible("btn1"));
    EXPECT_EQ(opacity("faceSoap"), 101);

    size_t again = s.mark();
    ASSERT_TRUE(s.run.run("tap btn1"));
    EXPECT_TRUE(visible("item1"));
    EXPECT_EQ(Driver::findPath("item1")->getPosition(), kSoapHome);
    // Armed again with the moves it still lacks.
    EXPECT_EQ(s.run.trace().count("armed", {{"node", "item1"}, {"moves", "140"}}, again), 1u);
    size_t second = s.mark();
    ASSERT_TRUE(s.run.run("rub item1 faceSoap 160\nwait-for event effect file=completion.mp3 2"));
    double done = moves(s, second)[140 - 1]->t;  // 241 hits in all
    EXPECT_ON_FRAME(stopAll(s, second), done, 0);
    EXPECT_EQ(s.effects("spa-scene/soap.mp3", second), 5u);  // at 120, 150, ... 240 hits
    s.expectRows(done, {effect("completion.mp3", 0.29)}, second, "praise", StoryPlay::Once);
    EXPECT_EQ(opacity("faceSoap"), 255);
}

// The tap that brings a tool out leaves it out, though the tool lay under the finger and so is
// marked grabbed; with that mark set, a later drag moves the tool from wherever it begins.
TEST(GamePlayScenceBabySpaTest, ATapOnTheButtonLeavesTheToolOutForALaterDrag) {
    struct Case {
        const char* name;
        const char* before;  // what the child did before tapping the button
        int foam;            // the foam's opacity then
    };
    const Case cases[] = {
        {"first tap on the button", "", 0},
        {"tap again after an early release", "tap btn1\nrub item1 faceSoap 19\nwait 0.3", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryPlay s(kScene);
        ASSERT_TRUE(s.run.run(std::string(kSoapPrompt) + c.before));
        ASSERT_EQ(opacity("faceSoap"), c.foam);
        size_t tap = s.mark();
        ASSERT_TRUE(s.run.run("tap btn1\nwait 1"));
        EXPECT_TRUE(visible("item1"));
        EXPECT_FALSE(visible("btn1"));
        EXPECT_EQ(Driver::findPath("item1")->getPosition(), kSoapHome);
        EXPECT_EQ(s.run.trace().count("effect-stop-all", {}, tap), 0u);

        // A drag that begins far from the soap: the soap follows it onto the foam.
        ASSERT_TRUE(s.run.run("press 500,760\nmove 320,560\nmove 330,560"));
        EXPECT_EQ(Driver::findPath("item1")->getPosition(), engine::Vec2(330, 560));
        EXPECT_EQ(opacity("faceSoap"), c.foam + 2);
        // That touch moved the soap, so its release sends it home.
        ASSERT_TRUE(s.run.run("release 330,560\nwait 0.3"));
        EXPECT_FALSE(visible("item1"));
        EXPECT_TRUE(visible("btn1"));
    }
}

// Touches that are not the step's: a button before its turn, a tool rubbed away from its target, a
// tool whose button was not tapped. None makes progress or a sound of the work.
TEST(GamePlayScenceBabySpaTest, TouchesOutOfTurnOrOffTheTargetDoNothing) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"the soap button before the soap prompt", "wait 1.0\ntap btn1\nrub item1 faceSoap 30"},
        {"the shower button in the soap step", std::string(kSoapPrompt) + "tap btn2\nrub item2 faceSoap 30"},
        {"the soap rubbed far from the foam",
         std::string(kSoapPrompt) + "tap btn1\nrub item1 title 300\nwait 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryPlay s(kScene);
        size_t from = s.mark();
        ASSERT_TRUE(s.run.run(c.script));
        ASSERT_TRUE(s.run.run("wait 1"));
        EXPECT_EQ(opacity("faceSoap"), 0);
        for (const char* sound : {"spa-scene/soap.mp3", "spa-scene/shower.mp3", "completion.mp3"})
            EXPECT_EQ(s.effects(sound, from), 0u) << sound;
        EXPECT_FALSE(visible("item1"));
        EXPECT_FALSE(visible("item2"));
    }
}

// Home while a finished step waits for its burst: nothing of the scene follows.
TEST(GamePlayScenceBabySpaTest, HomeDuringAFinishedStepCancelsWhatFollows) {
    StoryPlay s(kScene);
    ASSERT_TRUE(
        s.run.run(std::string(kSoapPrompt) + "tap btn1\nrub item1 faceSoap 240"));  // the last move finishes
    EXPECT_EQ(opacity("faceSoap"), 255);
    size_t home = s.mark();
    ASSERT_TRUE(s.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 1"));
    EXPECT_EQ(s.effects("completion.mp3", home), 0u);
}

}  // namespace
