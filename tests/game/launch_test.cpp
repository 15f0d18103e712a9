// Launch: the per-run defaults and the hand-over from the policy screen to the splash.
#include "tests/game/game_harness.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kDefaults = {
    {"scaleY", "false"},    {"adData", "0"},         {"totalCoins", "20"},   {"currentLevel", "0"},
    {"soundState", "true"}, {"effectState", "true"}, {"touchState", "true"}, {"bannerAllowed", "false"},
    {"scene_0", "true"},    {"scene_1", "false"},    {"scene_2", "false"},   {"scene_3", "false"},
    {"scene_4", "false"},   {"scene_5", "false"},    {"scene_6", "false"},   {"scene_7", "false"},
    {"scene_8", "false"},   {"scene_9", "false"},    {"useCase", "2"},       {"load", "5"},
    {"show", "1"}};

// The policy screen's writes, in order, as the trace recorded them.
std::vector<std::pair<std::string, std::string>> policyWrites(engine::Trace& t) {
    std::vector<std::pair<std::string, std::string>> out;
    bool inPolicy = false;
    for (auto& e : t.events()) {
        if (e.ev == "setting" && e.field("key") == "scaleY") inPolicy = true;
        if (!inPolicy) continue;
        if (e.ev == "scene") break;
        if (e.ev == "setting") out.emplace_back(e.field("key"), e.field("value"));
    }
    return out;
}

TEST(Launch, WritesTheDefaultsInOrderWhateverAnEarlierRunLeft) {
    std::string dir = enginetest::tempFolder("quillon-launch");
    ASSERT_FALSE(dir.empty());
    {
        GameRun first({.dataDir = dir});
        first.advance(1);
        first.settings()->writeBool("soundState", false);
        first.settings()->writeInt("totalCoins", 3);
        first.settings()->writeInt("useCase", 9);
        first.advance(0.1);
    }
    GameRun second({.dataDir = dir});
    EXPECT_EQ(policyWrites(second.trace()), kDefaults);
    EXPECT_TRUE(second.settings()->readBool("soundState", false));
    EXPECT_EQ(second.settings()->readInt("totalCoins", 0), 20);
    EXPECT_EQ(second.settings()->readInt("useCase", 0), 2);
    std::filesystem::remove_all(dir);
}

// The hook's one line, the five search paths in order, and the policy screen run straight away,
// without a fade.
TEST(Launch, StartsWithTheHookLineTheSearchPathsAndThePolicyScreen) {
    GameRun run;
    auto hook = run.trace().find("log", {{"tag", "main"}});
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook.front()->field("text"), "quillonStartupHook");
    EXPECT_EQ(engine::Files::instance()->getSearchPaths(),
              (std::vector<std::string>{"Armatures/", "misc/", "scenes/", "sounds/", "starsPop/"}));
    EXPECT_EQ(run.timeOf("scene", {{"name", "Policy"}, {"phase", "enter"}}), 0.0);
    EXPECT_EQ(run.timeOf("scene", {{"name", "Policy"}, {"phase", "ready"}}), 0.0);
}

// 0.4 s on the policy screen, then the fade; the back key does nothing on it or on the splash.
TEST(Launch, FadesToTheSplashPointFourSecondsAfterThePolicyScreenIsReady) {
    GameRun run;
    ASSERT_TRUE(run.run("back\nwait-for scene Splash 5\nback"));
    double ready = run.timeOf("scene", {{"name", "Policy"}, {"phase", "ready"}});
    double splash = run.timeOf("scene", {{"name", "Splash"}, {"phase", "enter"}});
    EXPECT_ON_FRAME(splash, ready, 0.4);
    EXPECT_ON_FRAME(run.timeOf("scene", {{"name", "Splash"}, {"phase", "ready"}}), splash, 0.5);
    ASSERT_TRUE(run.run("wait-for scene MainMenu 20"));
    EXPECT_EQ(run.trace().count("scene", {{"phase", "enter"}}), 3u);
    EXPECT_EQ(run.trace().count("exit"), 0u);
}

// Going to the background only stops the frame loop: game time stands still, nothing is stopped,
// and the splash hands over to the menu at the same game time as without the break.
TEST(Launch, BackgroundOnlyStopsTheFrameLoop) {
    GameRun run;
    ASSERT_TRUE(run.run("wait 2\nbackground"));
    EXPECT_FALSE(run.stage()->isLive());
    size_t from = run.trace().size();
    ASSERT_TRUE(run.run("wait 5\nforeground"));
    EXPECT_EQ(run.trace().size(), from);
    EXPECT_TRUE(run.stage()->isLive());
    ASSERT_TRUE(run.run("wait-for scene MainMenu 20"));
    // 0.4 s on the policy screen, then the splash's 5.0 s and 1.0 s.
    EXPECT_ON_FRAME(run.timeOf("scene", {{"name", "MainMenu"}, {"phase", "enter"}}), 0.0, 0.4 + 5.0 + 1.0);
    for (const char* stop : {"music-stop", "effect-stop", "effect-stop-all"})
        EXPECT_EQ(run.trace().count(stop), 0u) << stop;
}

}  // namespace
