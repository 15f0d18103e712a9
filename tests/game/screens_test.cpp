// The table of screens by name: the driver's --scene, switches asked for during a fade, the click
// of the tap that leads into a story, the particle trace and a finish without a level.
#include "shell/Screens.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "scenes/Stories.h"
#include "scenes/StoryScene.h"
#include "tests/game/game_harness.h"

namespace {

int sceneEnters(engine::Trace& t, const std::string& name, size_t from = 0) {
    return int(t.count("scene", {{"name", name}, {"phase", "enter"}}, from));
}

TEST(Screens, SceneOptionReplacesTheMenuOnceItIsReadyWithAnyScreenOfTheTable) {
    for (const std::string& name : screenNames()) {
        if (name == "Policy" || name == "Splash") continue;  // they lead back to the menu by themselves
        SCOPED_TRACE(name);
        GameRun run({.scene = name});
        ASSERT_TRUE(run.run("wait-for scene " + name + " 20"));
        double menuReady = run.timeOf("scene", {{"name", "MainMenu"}, {"phase", "ready"}});
        auto enters = run.trace().find("scene", {{"name", name}, {"phase", "enter"}});
        ASSERT_FALSE(enters.empty());
        ASSERT_GE(menuReady, 0);
        EXPECT_NEAR(enters.back()->t, menuReady, kSameFrame) << "in the frame the menu became ready";
        // Only once: the screen is not started again when the menu comes back.
        ASSERT_TRUE(run.run("wait 2"));
        EXPECT_EQ(sceneEnters(run.trace(), name), name == "MainMenu" ? 2 : 1);
    }
}

TEST(Screens, AnUnknownSceneFailsTheRunAtOnceNamingTheKnownOnes) {
    std::string err;
    int status = runGameMain({"--scene", "GamePlayScenceMoon"}, err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("GamePlayScenceMoon"), std::string::npos) << err;
    EXPECT_NE(err.find("GamePlayScenceZoo"), std::string::npos) << err;
    // One line says why (debug lines may come before it).
    size_t reason = err.find("--scene: no screen named GamePlayScenceMoon (known: Policy, ");
    ASSERT_NE(reason, std::string::npos) << err;
    EXPECT_EQ(err.find('\n', reason), err.size() - 1) << err;
}

// A scene that hands over by itself can meet a next tap within the fade: the second switch builds
// nothing, so no initialisation of a scene that never shows runs (no ad request, no settings).
TEST(Screens, ASwitchAskedForDuringAFadeBuildsNothing) {
    GameRun run({.scene = "GamePlayScenceZoo"});
    ASSERT_TRUE(run.run("wait-for scene GamePlayScenceZoo 20\nwait 1"));
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("press next"));
    ASSERT_TRUE(run.stage()->isFading());
    size_t duringFade = run.trace().size();
    showScreen("GamePlayScenceChildBirth1");
    EXPECT_EQ(run.trace().size() - duringFade, 1u);  // only the log line
    EXPECT_EQ(run.trace().count("log",
                                {{"text",
                                  "scene switch to GamePlayScenceChildBirth1 dropped: a "
                                  "transition is already running"}},
                                duringFade),
              1u);
    ASSERT_TRUE(run.run("release next\nwait-for scene GamePlayScenePicking 2\nwait 3"));
    EXPECT_EQ(sceneEnters(run.trace(), "GamePlayScenceChildBirth1", mark), 0);
    EXPECT_EQ(sceneEnters(run.trace(), "GamePlayScenePicking", mark), 1);
}

// The click of the tap that leads into a story is heard: the new scene silences what played
// before, not the click.
TEST(Screens, TheClickIntoAStoryPlaysOnWhileTheSceneBeforeIsSilenced) {
    struct Case {
        const char* from;
        const char* tap;
        const char* click;
        const char* to;
    };
    for (const Case& c : {Case{"GamePlaySceneSelection", "btnClick10", "selection.mp3", "GamePlayScenceZoo"},
                          Case{"GamePlayScenceBabySpa", "next", "selection.mp3", "GamePlayScenceShoping"}}) {
        SCOPED_TRACE(c.from);
        GameRun run({.scene = c.from});
        ASSERT_TRUE(run.run(std::string("wait-for scene ") + c.from + " 20\nwait 1"));
        unsigned before = engine::Audio::instance()->playEffect("sounds/mu_0.mp3", true);
        ASSERT_TRUE(run.run("wait 0.1"));
        size_t mark = run.trace().size();
        ASSERT_TRUE(
            run.run(std::string("tap ") + c.tap + "\nwait-for event scene name=" + c.to + " phase=enter 2"));
        auto clicks = run.trace().find("effect", {{"file", c.click}}, mark);
        ASSERT_FALSE(clicks.empty());
        unsigned click = unsigned(std::stoul(clicks.back()->field("id")));
        EXPECT_TRUE(engine::Audio::instance()->isEffectPlaying(click));
        EXPECT_FALSE(engine::Audio::instance()->isEffectPlaying(before));
    }
}

TEST(Screens, TheSparkleIsTracedWhenATouchRestartsAndEndsIt) {
    GameRun run({.scene = "GamePlayScenceZoo"});
    ASSERT_TRUE(run.run("wait-for scene GamePlayScenceZoo 20"));
    // Set up before the scene ran: not traced.
    EXPECT_EQ(run.trace().count("particle", {{"node", "touchSparkle"}}), 0u);
    size_t mark = run.trace().size();
    ASSERT_TRUE(run.run("tap 320,300"));
    auto states = run.trace().find("particle", {{"node", "touchSparkle"}}, mark);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->field("state"), "reset");
    EXPECT_EQ(states[0]->field("file"), "particles/tinyExp.plist");
    EXPECT_EQ(states[1]->field("state"), "stop");
}

TEST(Screens, AFinishWithoutALevelIsRefused) {
    GameRun run({.scene = "GamePlayScenceCallingFriend"});
    ASSERT_TRUE(run.run("wait-for scene GamePlayScenceCallingFriend 20"));
    StoryScene* story = nullptr;
    for (auto& c : run.stage()->runningScene()->getChildren())
        if (auto* s = dynamic_cast<StoryScene*>(c.get())) story = s;
    ASSERT_NE(story, nullptr);
    size_t mark = run.trace().size();
    story->finish();
    ASSERT_TRUE(run.run("wait 1"));
    EXPECT_EQ(run.trace().count("effect", {{"file", "congradulation.mp3"}}, mark), 0u);
    EXPECT_EQ(run.trace().count(
                  "log", {{"text", "finish refused: CallingFreind.csb has no level-up overlay"}}, mark),
              1u);
}

}  // namespace

namespace {

// The next button lets the old scene's pending steps run through the fade; a loop one of them
// starts then stops when the scene leaves, instead of playing on in the next scene.
TEST(Screens, ALoopTheOldSceneStartsDuringTheFadeStopsWhenItLeaves) {
    GameRun run({.scene = "GamePlayScenceZoo"});
    ASSERT_TRUE(run.run("wait-for scene GamePlayScenceZoo 20\nwait 1\npress next"));
    StoryScene* old = nullptr;
    for (auto& c : run.stage()->runningScene()->getChildren())
        if (auto* s = dynamic_cast<StoryScene*>(c.get())) old = s;
    ASSERT_NE(old, nullptr);
    unsigned loop = old->playEffect("sounds/mu_0.mp3", true);
    ASSERT_TRUE(run.run("release next\nwait-for scene GamePlayScenePicking 2"));
    EXPECT_FALSE(engine::Audio::instance()->isEffectPlaying(loop));
}

}  // namespace

namespace {

// docs/ARCHITECTURE.md shows the story table, row for row, as the code holds it ("—" for 0).
TEST(Screens, TheArchitectureNotesShowTheStoryTableAsTheCodeHoldsIt) {
    std::ifstream in(std::string(QB_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
    ASSERT_TRUE(in) << "docs/ARCHITECTURE.md";
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `GamePlay", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream cellsOf(line.substr(1));
        for (std::string cell; std::getline(cellsOf, cell, '|');) {
            std::string text;
            for (char c : cell)
                if (c != '`') text += c;
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            cells.push_back(text == "—" ? "0" : text);
        }
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), stories().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const StoryEntry& s = stories()[i];
        EXPECT_EQ(rows[i], (std::vector<std::string>{s.className, s.plainName, std::to_string(s.router),
                                                     std::to_string(s.level), std::to_string(s.mapPlace),
                                                     s.next, s.sceneFile}));
    }
}

}  // namespace
