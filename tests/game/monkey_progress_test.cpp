// The monkey's soft-lock check knows progress: in a story, at every frame a row is pending or an
// armed target can be reached. Faults planted here, from outside the game (the game's code has no
// switch for them), in every story the monkey plays once a target has taken its first touch there:
// the step that would arm the next target never comes (every row of the story stopped), and the
// touch gate left shut. Each is caught within 20,000 events for seeds 1 to 4, starting in the zoo
// (whose ticket counter then never arms).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/settings.h"
#include "engine/platform/monkey.h"
#include "scenes/StoryScene.h"
#include "tests/game/game_harness.h"

namespace {

constexpr long kEvents = 20000;

// The running story's layer, or null.
StoryScene* story() {
    engine::Scene* s = engine::Stage::instance()->runningScene();
    if (!s) return nullptr;
    for (auto& c : s->getChildren())
        if (auto* story = dynamic_cast<StoryScene*>(c.get())) return story;
    return nullptr;
}

struct Plant {
    const char* name;
    // Done after every frame once a target has taken a touch in this visit of the story.
    void (*fault)(StoryScene* story);
};

class PlantedFault : public ::testing::TestWithParam<long> {};

TEST_P(PlantedFault, IsCaughtAsASoftLockWithin20000Events) {
    const long seed = GetParam();
    const Plant plants[] = {
        {"the ticket counter never arms", [](StoryScene* z) { z->stopAllActions(); }},
        {"the gate left shut", [](StoryScene*) { engine::Settings::instance()->writeBool("touchState", false); }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        GameRun run({.seed = seed, .scene = "GamePlayScenceZoo"});
        engine::Monkey monkey(run.host().app(), seed);
        run.trace().keepNone();
        const StoryScene* visit = nullptr;  // the story visit being watched
        size_t armedBefore = 0;
        bool planted = false;
        monkey.afterEveryFrame([&] {
            StoryScene* z = story();
            if (!z) return;
            if (z != visit) {  // a new visit: the fault waits for a take again
                visit = z;
                armedBefore = 0;
                planted = false;
            }
            // A take disarms its target (a rub's takes come later, with the target still armed).
            size_t armed = z->armedTargets().size();
            if (!planted && armed < armedBefore && z->childCanAct()) planted = true;
            armedBefore = armed;
            if (planted) plant.fault(z);
        });
        std::string error;
        EXPECT_FALSE(monkey.run(kEvents, error));
        EXPECT_NE(error.find("soft lock: no step under way and no armed target"), std::string::npos) << error;
    }
}

// The same runs without a fault hold every invariant.
TEST_P(PlantedFault, WithoutOneTheSameRunPasses) {
    const long seed = GetParam();
    GameRun run({.seed = seed, .scene = "GamePlayScenceZoo"});
    run.trace().keepNone();
    engine::Monkey monkey(run.host().app(), seed);
    std::string error;
    EXPECT_TRUE(monkey.run(kEvents, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlantedFault, ::testing::Values(1, 2, 3, 4));

}  // namespace
