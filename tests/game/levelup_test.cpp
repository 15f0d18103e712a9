// The level-up overlay and the scene router: taps before the overlay is active, the selection sound
// on any tap, the three buttons, the router table, a level the router does not know, and the star
// choice under a fixed seed.
#include "shell/LevelUp.h"

#include <set>
#include <string>

#include "engine/media/widgets.h"
#include "engine/platform/driver.h"
#include "scenes/GamePlayScenceChildBirth1.h"
#include "scenes/GamePlayScenceZoo.h"
#include "scenes/GamePlaySceneBirthday.h"
#include "scenes/GamePlayScenePicking.h"
#include "scenes/Stories.h"
#include "tests/game/game_harness.h"

namespace {

using engine::Driver;

// A story scene that has just finished: its overlay is created and about to be shown.
class Finished {
public:
    // Runs one story scene up to finish(). Effects are switched on first so that the selection
    // sound shows in the trace. The constructor returns before the overlay is active, and tests
    // that need its buttons wait another second.
    Finished(engine::Scene* (*make)(), const char* name, long seed = 1)
        : run({.launch = false, .seed = seed}) {
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(make());
        EXPECT_TRUE(run.run(std::string("wait-for scene ") + name + " 5\nwait 1"));
        layer()->finish();
    }
    // Searched again on each call, because a tap can replace the running scene and a kept pointer
    // would go stale. Returns null when the running scene has no StoryScene among its direct
    // children.
    StoryScene* layer() {
        for (auto& c : run.stage()->runningScene()->getChildren())
            if (auto* l = dynamic_cast<StoryScene*>(c.get())) return l;
        return nullptr;
    }
    // Goes through layer() without a null check, so it may be called only while the story scene is
    // running.
    LevelUp* overlay() {
        for (auto& c : layer()->getChildren())
            if (auto* l = dynamic_cast<LevelUp*>(c.get())) return l;
        return nullptr;
    }
    // Null when the node found is not a particle system.
    engine::ParticleSystem* particle(const std::string& name) {
        return dynamic_cast<engine::ParticleSystem*>(Driver::findPath("levelUpMenu/bg/" + name));
    }
    // Counts from a trace index, so a test can take a mark and leave out the sounds made before
    // it.
    size_t selections(size_t from) {
        return run.trace().count("effect", {{"file", "sounds/selection.mp3"}}, from);
    }
    std::string screen() { return run.stage()->runningScene()->screenName(); }

    GameRun run;
};

// Where the overlay's buttons are once it has come in.
const char* const kHomePlace = "170,290";
// A spot on the overlay where a tap starts no scene change.
const char* const kPanelPlace = "320,620";

TEST(LevelUp, TapsBeforeItIsActiveReachOnlyTheSceneBelow) {
    Finished f(GamePlayScenceZoo::createScene, "GamePlayScenceZoo");
    ASSERT_NE(f.overlay(), nullptr);
    // Taken before the early press and used again at the end, so the one sound counted there must
    // come from the later tap on home.
    size_t mark = f.run.trace().size();
    ASSERT_TRUE(f.run.run(std::string("press ") + kHomePlace));
    EXPECT_FALSE(f.overlay()->isActive());
    ASSERT_TRUE(f.run.run(std::string("release ") + kHomePlace + "\nwait 1"));
    EXPECT_EQ(f.selections(mark), 0u);
    EXPECT_EQ(f.screen(), "GamePlayScenceZoo");
    EXPECT_FALSE(f.run.stage()->isFading());
    // The scene below claimed it: its sparkle went to the finger.
    auto* sparkle = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    EXPECT_EQ(sparkle->getPosition(), (engine::Vec2{170, 290}));

    // The second that passed after the release was enough to make the overlay active, so the home
    // button now answers.
    ASSERT_TRUE(f.overlay()->isActive());
    ASSERT_TRUE(f.run.run("tap levelUpMenu/bg/home\nwait-for scene GamePlaySceneSelection 2"));
    EXPECT_EQ(f.selections(mark), 1u);
}

TEST(LevelUp, AnyTapOnTheShownOverlayPlaysTheSoundAndStillReachesTheScene) {
    Finished f(GamePlayScenceZoo::createScene, "GamePlayScenceZoo");
    ASSERT_TRUE(f.run.run("wait 1"));
    size_t mark = f.run.trace().size();
    ASSERT_TRUE(f.run.run(std::string("tap ") + kPanelPlace + "\nwait 1"));
    EXPECT_EQ(f.selections(mark), 1u);
    EXPECT_EQ(f.screen(), "GamePlayScenceZoo");
    auto* sparkle = dynamic_cast<engine::ParticleSystem*>(Driver::findPath("touchSparkle"));
    // The sparkle followed the finger, which shows that the overlay heard the touch without
    // keeping it from the scene below.
    EXPECT_EQ(sparkle->getPosition(), (engine::Vec2{320, 620}));
}

TEST(LevelUp, EachButtonLeadsOn) {
    struct Case {
        engine::Scene* (*make)();
        const char* scene;
        const char* button;
        const char* leadsTo;
    };
    // The wanted scene is written out rather than taken from the router, so a wrong route cannot
    // agree with itself.
    const Case cases[] = {
        // Level 2 is the baby's check-up, whose router number belongs to the mother's check-up.
        {GamePlayScenceChildBirth1::createScene, "GamePlayScenceChildBirth1", "refresh",
         "GamePlayScenceChildBirth"},
        {GamePlayScenePicking::createScene, "GamePlayScenePicking", "next", "GamePlaySceneBirthday"},
        {GamePlayScenePicking::createScene, "GamePlayScenePicking", "refresh", "GamePlayScenePicking"},
        {GamePlayScenceZoo::createScene, "GamePlayScenceZoo", "home", "GamePlaySceneSelection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.button);
        // A new game for each case, so no fade or setting carries over from the one before.
        Finished f(c.make, c.scene);
        ASSERT_TRUE(f.run.run("wait 1"));
        size_t mark = f.run.trace().size();
        ASSERT_TRUE(f.run.run(std::string("tap levelUpMenu/bg/") + c.button));
        EXPECT_TRUE(f.run.stage()->isFading());
        ASSERT_TRUE(f.run.run(std::string("wait-for scene ") + c.leadsTo + " 2"));
        // Counted from the mark because refresh can lead back to the same screen name: only a new
        // entry proves that the scene was started again.
        EXPECT_EQ(f.run.trace().count("scene", {{"phase", "enter"}}, mark), 1u);
        EXPECT_EQ(f.selections(mark), 1u);
    }
}

// The router: each story of the story table with a router number, 1 to 10; no other number.
TEST(LevelUp, TheRouterMapsLevelsToScenes) {
    GameRun run({.launch = false});
    run.stage()->startWith(GamePlaySceneBirthday::createScene());
    int routed = 0;
    for (const StoryEntry& story : stories()) {
        // Zero marks a story the router does not serve.
        if (story.router == 0) continue;
        ++routed;
        SCOPED_TRACE(story.router);
        LevelUp::runSceneNumber(story.router);
        // Waiting for each scene keeps the next request from falling into a fade that is still
        // running.
        ASSERT_TRUE(run.run(std::string("wait-for scene ") + story.className + " 2"));
    }
    // Without this count an empty table would pass the loop without checking anything.
    EXPECT_EQ(routed, 10);
    // The numbers just outside 1 to 10, and a negative one. Each must leave the trace without any
    // scene event for a full second.
    for (int n : {0, 11, -1}) {
        SCOPED_TRACE(n);
        size_t mark = run.trace().size();
        LevelUp::runSceneNumber(n);
        ASSERT_TRUE(run.run("wait 1"));
        EXPECT_EQ(run.trace().count("scene", {}, mark), 0u);
    }
}

TEST(LevelUp, NextOnTheLastLevelKeepsTheOverlayAnswering) {
    GameRun run({.launch = false});
    run.settings()->writeBool("effectState", true);
    run.stage()->startWith(GamePlaySceneBirthday::createScene());
    ASSERT_TRUE(run.run("wait-for scene GamePlaySceneBirthday 5"));
    // An overlay of level 10: its next button has no scene to start.
    engine::Node* layer = run.stage()->runningScene()->getChildren().front().get();
    // Built by hand because the level is passed in here: 10 is given although the layer below was
    // started directly and has not finished.
    LevelUp* last = LevelUp::createLevelUp(nullptr, dynamic_cast<engine::Layer*>(layer), 10);
    layer->addChild(last, 20);
    last->showLevel();
    ASSERT_TRUE(run.run("wait 1"));
    // Compared after the tap: an unchanged count means the overlay did not take its listeners down
    // for a scene change that never comes.
    size_t listeners = run.stage()->inputRouter()->listenerCount();
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap levelUpMenu/bg/next\nwait 1"));
    EXPECT_EQ(run.trace().count("effect", {{"file", "sounds/selection.mp3"}}, mark), 1u);
    EXPECT_EQ(run.trace().count("scene", {}, mark), 0u);
    EXPECT_EQ(run.stage()->inputRouter()->listenerCount(), listeners);
    ASSERT_TRUE(run.run("tap levelUpMenu/bg/home\nwait-for scene GamePlaySceneSelection 2"));
}

TEST(LevelUp, TheStarChoiceIsReproducibleUnderAFixedSeed) {
    struct Stars {
        // The star animations' names joined together, so two of them in one showing would give
        // "star1star2" and fail the check on single names.
        std::string animation;
        bool second = false, third = false;
        // The defaulted comparison covers all three fields, so two runs must agree on the
        // particles as well as the animation.
        bool operator==(const Stars&) const = default;
    };
    // Plays a whole new game per call, so the seed is the only thing that differs between calls.
    auto show = [](long seed) {
        Finished f(GamePlayScenceZoo::createScene, "GamePlayScenceZoo", seed);
        EXPECT_TRUE(f.run.run("wait 0.3"));
        Stars s;
        // rfind with position 0 tests for a prefix, which passes over the overlay's other
        // animations.
        for (auto* e : f.run.trace().find("anim", {{"node", "levelUpMenu"}}))
            if (e->field("name").rfind("star", 0) == 0) s.animation += e->field("name");
        EXPECT_TRUE(f.particle("particleStar1")->isActive());
        s.second = f.particle("particleStar2")->isActive();
        s.third = f.particle("particleStar3")->isActive();
        return s;
    };
    std::set<std::string> seen;
    for (long seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Stars first = show(seed);
        EXPECT_EQ(show(seed), first);
        EXPECT_TRUE(first.animation == "star1" || first.animation == "star2") << first.animation;
        // The second particle goes with star2 only: star1 means one active particle, star2 means
        // two.
        EXPECT_EQ(first.second, first.animation == "star2");
        EXPECT_FALSE(first.third);
        seen.insert(first.animation);
    }
    // Both outcomes must turn up within the six seeds, so a choice that ignores the seed fails
    // here. A change in how random numbers are drawn may call for other seeds.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
