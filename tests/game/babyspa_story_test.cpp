// The baby spa played as a child plays it: soap, shower, towel and dryer, each brought out by its
// button and rubbed over the baby, through to the level-up overlay.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;
using engine::TraceEvent;

constexpr double kFrame = 1.0 / 30 + 1e-6;

class Spa {
public:
    Spa() : run({.scene = "GamePlayScenceBabySpa"}) {
        EXPECT_TRUE(run.run("wait-for scene GamePlayScenceBabySpa 20"));
        ready = run.timeOf("scene", {{"name", "GamePlayScenceBabySpa"}, {"phase", "ready"}});
    }
    engine::Node* node(const std::string& path) { return Driver::findPath(path); }
    int opacity(const char* path) { return node(path)->getOpacity(); }
    size_t mark() { return run.trace().size(); }
    size_t count(const char* file, size_t from) {
        return run.trace().count("effect", {{"file", file}}, from);
    }
    double when(const char* file, size_t from) { return run.timeOf("effect", {{"file", file}}, from); }
    // The moves of the finger recorded from `from` on.
    std::vector<const TraceEvent*> moves(size_t from) {
        return run.trace().find("touch", {{"phase", "moved"}}, from);
    }

    GameRun run;
    double ready = -1;
};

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

TEST(BabySpaStory, PlaysFromTheEntryToTheLevelUpOverlay) {
    Spa spa;
    ASSERT_TRUE(spa.run.run("wait-for event effect file=spa-scene/speaking/soap.mp3"));
    EXPECT_NEAR(spa.when("spa-scene/speaking/soap.mp3", 0) - spa.ready, 1.9, kFrame);
    // The soap button pulsing, once the ad cover of the entry has gone.
    ASSERT_TRUE(spa.run.run("wait 3\nshot /tmp/babyspa-opening.png"));

    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& s = kSteps[i];
        SCOPED_TRACE(s.tool);
        size_t tap = spa.mark();
        ASSERT_TRUE(spa.run.run(std::string("tap ") + s.button));
        EXPECT_EQ(spa.count("selection.mp3", tap), 2u);  // the button, and the tool under the finger
        EXPECT_FALSE(spa.node(s.button)->isVisible());
        EXPECT_TRUE(spa.node(s.tool)->isVisible());

        if (i == 1) {
            ASSERT_TRUE(spa.run.run("shot /tmp/babyspa-shower.png"));
        }
        size_t rub = spa.mark();
        ASSERT_TRUE(spa.run.run(std::string("rub ") + s.tool + " " + s.rubOver + " " +
                                std::to_string(s.movesToFinish + 20)));
        auto moves = spa.moves(rub);
        ASSERT_GT(moves.size(), size_t(s.movesToFinish));
        double done = moves[s.movesToFinish - 1]->t;
        EXPECT_EQ(spa.count(s.sound, rub), s.sounds);
        for (auto* e : spa.run.trace().find("effect", {{"file", s.sound}}, rub)) EXPECT_LT(e->t, done);
        EXPECT_NEAR(spa.run.timeOf("effect-stop-all", {}, rub), done, 1e-6);
        EXPECT_EQ(spa.opacity("faceSoap"), s.foam);
        EXPECT_EQ(spa.opacity("drop"), s.drops);

        ASSERT_TRUE(spa.run.run("wait-for event effect file=completion.mp3 2"));
        double completion = spa.when("completion.mp3", rub);
        EXPECT_NEAR(completion - done, 0.29, kFrame);
        // The burst with the praise, except after the dryer (the finish has its own).
        double burst = spa.run.timeOf("particle", {{"node", "burst"}, {"state", "reset"}}, rub);
        EXPECT_NEAR(burst, i < 3 ? completion : -1, 1e-6);
        EXPECT_FALSE(spa.node(s.tool)->isVisible());
        EXPECT_TRUE(spa.node(s.button)->isVisible());
    }

    // The finish 1.0 s after the dryer's "completion.mp3", with the overlay at level 4.
    size_t last = spa.mark();
    ASSERT_TRUE(spa.run.run("wait-for event effect file=congradulation.mp3 2"));
    double completion = spa.run.trace().find("effect", {{"file", "completion.mp3"}}).back()->t;
    EXPECT_NEAR(spa.when("congradulation.mp3", last) - completion, 1.0, kFrame);
    ASSERT_TRUE(spa.run.run("wait 0.5\nshot /tmp/babyspa-finish.png"));
    EXPECT_NEAR(spa.run.timeOf("particle", {{"node", "burst"}, {"state", "reset"}}, last) - completion, 1.0,
                kFrame);
    auto* number = dynamic_cast<engine::Sprite*>(Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string key = number->getTexture()->key();
    EXPECT_EQ(key.substr(key.size() - std::string("levelupNumebrs/4.png").size()), "levelupNumebrs/4.png");
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

const engine::Vec2 kSoapHome{95.02f, 117.95f};

// Soap rubbed for a while and let go: the soap goes home, its button is offered again, and the foam
// and the count of moves stay, so the step finishes after the moves it still lacked.
TEST(BabySpaStory, ProgressStaysAcrossAnEarlyRelease) {
    Spa spa;
    ASSERT_TRUE(spa.run.run("wait-for event effect file=spa-scene/speaking/soap.mp3\ntap btn1"));
    size_t first = spa.mark();
    ASSERT_TRUE(spa.run.run("rub item1 faceSoap 100"));  // 101 hits with the move onto the foam
    double released = spa.run.trace().find("touch", {{"phase", "ended"}}, first).back()->t;
    EXPECT_EQ(spa.opacity("faceSoap"), 101);
    EXPECT_EQ(spa.count("spa-scene/soap.mp3", first), 3u);
    EXPECT_NEAR(spa.run.timeOf("effect-stop-all", {}, first), released, 1e-6);
    EXPECT_TRUE(spa.node("item1")->isVisible());  // gliding home
    ASSERT_TRUE(spa.run.run("wait 0.3"));
    EXPECT_FALSE(spa.node("item1")->isVisible());
    EXPECT_TRUE(spa.node("btn1")->isVisible());
    EXPECT_EQ(spa.node("item1")->getPosition(), kSoapHome);
    EXPECT_EQ(spa.opacity("faceSoap"), 101);

    ASSERT_TRUE(spa.run.run("tap btn1"));
    EXPECT_TRUE(spa.node("item1")->isVisible());
    size_t second = spa.mark();
    ASSERT_TRUE(spa.run.run("rub item1 faceSoap 160\nwait-for event effect file=completion.mp3 2"));
    double done = spa.moves(second)[140 - 1]->t;  // 241 hits in all
    EXPECT_NEAR(spa.run.timeOf("effect-stop-all", {}, second), done, 1e-6);
    EXPECT_EQ(spa.count("spa-scene/soap.mp3", second), 5u);  // at 120, 150, ... 240 hits
    EXPECT_NEAR(spa.when("completion.mp3", second) - done, 0.29, kFrame);
    EXPECT_EQ(spa.opacity("faceSoap"), 255);
}

// The tap that brings a tool out leaves it out, though the tool lay under the finger and so is
// marked grabbed; with that mark set, a later drag moves the tool from wherever it begins.
TEST(BabySpaStory, ATapOnTheButtonLeavesTheToolOutForALaterDrag) {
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
        Spa spa;
        ASSERT_TRUE(
            spa.run.run(std::string("wait-for event effect file=spa-scene/speaking/soap.mp3\n") + c.before));
        ASSERT_EQ(spa.opacity("faceSoap"), c.foam);
        size_t tap = spa.mark();
        ASSERT_TRUE(spa.run.run("tap btn1\nwait 1"));
        EXPECT_TRUE(spa.node("item1")->isVisible());
        EXPECT_FALSE(spa.node("btn1")->isVisible());
        EXPECT_EQ(spa.node("item1")->getPosition(), kSoapHome);
        EXPECT_EQ(spa.run.trace().count("effect-stop-all", {}, tap), 0u);

        // A drag that begins far from the soap: the soap follows it onto the foam.
        ASSERT_TRUE(spa.run.run("press 500,760\nmove 320,560\nmove 330,560"));
        EXPECT_EQ(spa.node("item1")->getPosition(), engine::Vec2(330, 560));
        EXPECT_EQ(spa.opacity("faceSoap"), c.foam + 2);
        // That touch moved the soap, so its release sends it home.
        ASSERT_TRUE(spa.run.run("release 330,560\nwait 0.3"));
        EXPECT_FALSE(spa.node("item1")->isVisible());
        EXPECT_TRUE(spa.node("btn1")->isVisible());
    }
}

// Touches that are not the step's: a button before its turn, a tool rubbed away from its target, a
// tool whose button was not tapped. None makes progress or a sound of the work.
TEST(BabySpaStory, TouchesOutOfTurnOrOffTheTargetDoNothing) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"the soap button before the soap prompt", "wait 1.0\ntap btn1\nrub item1 faceSoap 30"},
        {"the shower button in the soap step",
         "wait-for event effect file=spa-scene/speaking/soap.mp3\ntap btn2\nrub item2 faceSoap 30"},
        {"the soap rubbed far from the foam",
         "wait-for event effect file=spa-scene/speaking/soap.mp3\ntap btn1\nrub item1 title 300\nwait 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spa spa;
        size_t from = spa.mark();
        ASSERT_TRUE(spa.run.run(c.script));
        ASSERT_TRUE(spa.run.run("wait 1"));
        EXPECT_EQ(spa.opacity("faceSoap"), 0);
        for (const char* sound : {"spa-scene/soap.mp3", "spa-scene/shower.mp3", "completion.mp3"})
            EXPECT_EQ(spa.count(sound, from), 0u) << sound;
        EXPECT_FALSE(spa.node("item1")->isVisible());
        EXPECT_FALSE(spa.node("item2")->isVisible());
    }
}

// Home while a finished step waits for its burst: nothing of the scene follows.
TEST(BabySpaStory, HomeDuringAFinishedStepCancelsWhatFollows) {
    Spa spa;
    ASSERT_TRUE(
        spa.run.run("wait-for event effect file=spa-scene/speaking/soap.mp3\ntap btn1\n"
                    "rub item1 faceSoap 240"));  // the last move finishes the soap
    EXPECT_EQ(spa.opacity("faceSoap"), 255);
    size_t home = spa.mark();
    ASSERT_TRUE(spa.run.run("tap home\nwait-for scene GamePlaySceneSelection 2\nwait 1"));
    EXPECT_EQ(spa.count("completion.mp3", home), 0u);
}

}  // namespace
