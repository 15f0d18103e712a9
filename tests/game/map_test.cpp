// The scene-selection map: the places and the scenes they start, the touch gate, two fingers at
// once, a map without its last place, the home button (and the snapshot screen's), and the map's
// content.
#include <jansson.h>

#include "engine/core/log.h"
#include "scenes/Stories.h"
#include "shell/GamePlaySceneSelection.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "tests/game/game_harness.h"

namespace {

using engine::TouchPhase;

class MapTest : public ::testing::Test {
protected:
    // The map alone, effects on (as every launch leaves them).
    void openMap() {
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlaySceneSelection::createScene());
        ASSERT_TRUE(run.run("wait-for scene GamePlaySceneSelection 5"));
    }
    GamePlaySceneSelection* map() {
        for (auto& c : run.stage()->runningScene()->getChildren())
            if (auto* m = dynamic_cast<GamePlaySceneSelection*>(c.get())) return m;
        return nullptr;
    }
    std::string screen() { return run.stage()->runningScene()->screenName(); }
    // A finger of its own id going down or up on a node's place, without running a frame.
    void finger(TouchPhase phase, int id, const char* node) {
        engine::Node* n = map()->findDescendant(node);
        ASSERT_NE(n, nullptr) << node;
        engine::Rect box = n->getParent()->toWorldTransform().applyToRect(n->getBoundingBox());
        engine::Vec2 centre{box.getMidX(), box.getMidY()};
        run.stage()->inputRouter()->dispatchTouch(phase, id, run.stage()->designToView(centre));
    }
    size_t taps() { return run.trace().count("effect", {{"file", "selection.mp3"}}); }

    GameRun run{{.launch = false}};
};

// Each place of the story table's, "btnClick" + its place; the ten places are the map's.
TEST(Map, EveryPlaceStartsTheSceneOfTheMapsOwnOrder) {
    int places = 0;
    for (const StoryEntry& story : stories()) {
        if (story.mapPlace == 0) continue;
        ++places;
        const std::string area = "btnClick" + std::to_string(story.mapPlace);
        const char* scene = story.className;
        SCOPED_TRACE(area);
        GameRun run({.launch = false});
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(GamePlaySceneSelection::createScene());
        ASSERT_TRUE(run.run("wait-for scene GamePlaySceneSelection 5"));
        ASSERT_TRUE(run.run("tap " + area + "\nwait-for scene " + scene + " 5"));
        EXPECT_EQ(run.trace().count("effect", {{"file", "selection.mp3"}}), 1u);
    }
    EXPECT_EQ(places, 10);
}

TEST_F(MapTest, ATouchWhileTheGateIsClosedOnlyStoresItsPlace) {
    openMap();
    run.settings()->writeBool("touchState", false);
    size_t listeners = run.stage()->inputRouter()->listenerCount();
    ASSERT_TRUE(run.run("tap btnClick3\nwait 1"));
    EXPECT_EQ(map()->getSelectedIndex(), 2);
    EXPECT_EQ(screen(), "GamePlaySceneSelection");
    EXPECT_FALSE(run.stage()->isFading());
    EXPECT_EQ(taps(), 0u);
    EXPECT_EQ(run.stage()->inputRouter()->listenerCount(), listeners);

    run.settings()->writeBool("touchState", true);
    ASSERT_TRUE(run.run("tap btnClick5\nwait-for scene GamePlayScenceShoping 5"));
    EXPECT_EQ(taps(), 1u);
}

TEST_F(MapTest, TwoFingersOnTwoPlacesStartTheFirstFingersSceneOnly) {
    openMap();
    finger(TouchPhase::Began, 0, "btnClick1");
    finger(TouchPhase::Began, 1, "btnClick2");
    finger(TouchPhase::Ended, 1, "btnClick2");
    finger(TouchPhase::Ended, 0, "btnClick1");
    ASSERT_TRUE(run.run("wait-for scene GamePlayScencePark 5\nwait 1"));
    EXPECT_EQ(taps(), 1u);
    EXPECT_EQ(run.trace().count("scene", {{"name", "GamePlayScenceChildBirth"}}), 0u);
}

// A map whose scene file lacks its last place: it builds, says what is missing, and the other
// places still work while the tenth place's spot does nothing.
TEST_F(MapTest, AMapWithoutItsTenthPlaceStillBuilds) {
    engine::Files* files = engine::Files::instance();
    std::string original = files->resolvePath("SelectionScene.csb");
    ASSERT_FALSE(original.empty());
    json_error_t err;
    json_t* doc = json_load_file(original.c_str(), 0, &err);
    ASSERT_NE(doc, nullptr) << err.text;
    json_t* children = json_object_get(json_object_get(doc, "root"), "children");
    size_t before = json_array_size(children);
    for (size_t i = 0; i < json_array_size(children); ++i) {
        const char* name = json_string_value(json_object_get(json_array_get(children, i), "name"));
        if (name && std::string(name) == "btnClick10") json_array_remove(children, i--);
    }
    ASSERT_EQ(json_array_size(children), before - 1);
    std::string dir = run.dataDir() + "/pack";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(json_dump_file(doc, (dir + "/SelectionScene.csb").c_str(), 0), 0);
    json_decref(doc);
    // The test copy comes first, the greybox pack after it.
    std::vector<std::string> paths = files->getSearchPaths();
    files->clearSearchPaths();
    files->addSearchPath(dir);
    for (auto& p : paths) files->addSearchPath(p);

    openMap();
    EXPECT_EQ(run.trace().count("missing", {{"kind", "node"}, {"name", "btnClick10"}}), 1u);
    ASSERT_TRUE(run.run("tap 490,660\nwait 1"));
    EXPECT_EQ(screen(), "GamePlaySceneSelection");
    EXPECT_EQ(taps(), 0u);
    ASSERT_TRUE(run.run("tap btnClick9\nwait-for scene GamePlayScenePicking 5"));
}

// Home on the map and on the snapshot screen: its click, and the tap itself starts the 0.5 s fade
// to the main menu (which says welcome as it enters); no place is started and no photo saved.
TEST(Home, FadesToTheMainMenu) {
    struct Case {
        const char* screen;
        engine::Scene* (*make)();
        const char* home;
    };
    for (const Case& c : {Case{"GamePlaySceneSelection", GamePlaySceneSelection::createScene, "80,60"},
                          Case{"GamePlaySceneSnapShot", GamePlaySceneSnapShot::createScene, "84,220"}}) {
        SCOPED_TRACE(c.screen);
        GameRun run({.launch = false});
        run.settings()->writeBool("effectState", true);
        run.stage()->startWith(c.make());
        ASSERT_TRUE(run.run(std::string("wait-for scene ") + c.screen + " 5"));
        size_t mark = run.trace().size();
        ASSERT_TRUE(run.run(std::string("tap ") + c.home + "\nwait-for scene MainMenu 5"));
        std::vector<std::string> effects;
        for (auto* e : run.trace().find("effect", {}, mark)) effects.push_back(e->field("file"));
        EXPECT_EQ(effects, (std::vector<std::string>{"sounds/selection.mp3", "main-page/welcome.mp3"}));
        EXPECT_EQ(run.trace().count("bridge-out", {{"json", R"({"calling_method_name":"savePhoto"})"}}), 0u);
        double enter = run.timeOf("scene", {{"name", "MainMenu"}, {"phase", "enter"}}, mark);
        EXPECT_NEAR(enter, run.timeOf("touch", {{"phase", "ended"}}, mark), kSameFrame);
        EXPECT_ON_FRAME(run.timeOf("scene", {{"name", "MainMenu"}, {"phase", "ready"}}, mark), enter, 0.5);
    }
}

// Every node, animation and layer file the map asks for is in the pack, and they all play.
TEST_F(MapTest, TheMapsContentIsComplete) {
    openMap();
    ASSERT_TRUE(run.run("wait 3"));
    EXPECT_EQ(engine::missingReports(), std::vector<std::string>{});
    for (const char* anim : {"TreeAni", "Sel_DuckAnim", "boatAnim", "arrowAnim"})
        EXPECT_EQ(run.trace().count("anim", {{"name", anim}, {"loop", "true"}}), 1u) << anim;
    EXPECT_EQ(run.trace().count("anim", {{"name", "animation0"}, {"loop", "true"}}), 4u);
    // The guide arrow stays hidden while its animation plays.
    EXPECT_FALSE(map()->findDescendant("arrow")->isVisible());
}

}  // namespace
