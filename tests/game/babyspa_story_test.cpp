// The baby spa played as a child plays it: soap, shower, towel and dryer, each brought out by its
// button and rubbed over the baby, through to the level-up overlay.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/platform/driver.h"
#include "scenes/GamePlayScenceBabySpa.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;
using engine::TraceEvent;

constexpr double kFrame = 1.0 / 30 + 1e-6;

class Spa {
public:
    Spa() : run({.launch = false}) {
        engine::clearMissingReports();
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlayScenceBabySpa::createScene());
        EXPECT_TRUE(run.run("wait-for scene GamePlayScenceBabySpa 5"));
        ready = run.timeOf("scene", {{"name", "GamePlayScenceBabySpa"}, {"phase", "ready"}});
    }
    engine::Node* node(const std::string& path) { return Driver::findPath(path); }
    int opacity(const char* path) { return node(path)->getOpacity(); }
    size_t mark() { return run.trace().size(); }
    size_t count(const char* file, size_t from) { return run.trace().count("effect", {{"file", file}}, from); }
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
    ASSERT_TRUE(spa.run.run("shot /tmp/babyspa-opening.png"));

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
        EXPECT_NEAR(spa.when("completion.mp3", rub) - done, 0.29, kFrame);
        EXPECT_FALSE(spa.node(s.tool)->isVisible());
        EXPECT_TRUE(spa.node(s.button)->isVisible());
    }

    // The finish 1.0 s after the dryer's "completion.mp3", with the overlay at level 4.
    size_t last = spa.mark();
    ASSERT_TRUE(spa.run.run("wait-for event effect file=congradulation.mp3 2"));
    double completion = spa.run.trace().find("effect", {{"file", "completion.mp3"}}).back()->t;
    EXPECT_NEAR(spa.when("congradulation.mp3", last) - completion, 1.0, kFrame);
    ASSERT_TRUE(spa.run.run("wait 0.5\nshot /tmp/babyspa-finish.png"));
    auto* number = dynamic_cast<engine::Sprite*>(Driver::findPath("levelUpMenu/bg/levelNo"));
    ASSERT_NE(number, nullptr);
    const std::string key = number->getTexture()->key();
    EXPECT_EQ(key.substr(key.size() - std::string("levelupNumebrs/4.png").size()), "levelupNumebrs/4.png");
    EXPECT_TRUE(engine::missingReports().empty()) << engine::missingReports().front();
}

}  // namespace
