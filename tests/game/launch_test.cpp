// Launch: the per-run defaults and the hand-over from the policy screen to the splash.
#include "tests/game/game_harness.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kDefaults = {
    {"scaleY", "false"},      {"adData", "0"},         {"totalCoins", "20"}, {"currentLevel", "0"},
    {"soundState", "true"},   {"effectState", "true"}, {"touchState", "true"}, {"bannerAllowed", "false"},
    {"scene_0", "true"},      {"scene_1", "false"},    {"scene_2", "false"},  {"scene_3", "false"},
    {"scene_4", "false"},     {"scene_5", "false"},    {"scene_6", "false"},  {"scene_7", "false"},
    {"scene_8", "false"},     {"scene_9", "false"},    {"useCase", "2"},      {"load", "5"},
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
    char tmpl[] = "/tmp/quillon-launch-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        GameRun first({.dataDir = dir});
        first.advance(1);
        first.settings()->setBoolForKey("soundState", false);
        first.settings()->setIntegerForKey("totalCoins", 3);
        first.settings()->setIntegerForKey("useCase", 9);
        first.advance(0.1);
    }
    GameRun second({.dataDir = dir});
    EXPECT_EQ(policyWrites(second.trace()), kDefaults);
    EXPECT_TRUE(second.settings()->getBoolForKey("soundState", false));
    EXPECT_EQ(second.settings()->getIntegerForKey("totalCoins", 0), 20);
    EXPECT_EQ(second.settings()->getIntegerForKey("useCase", 0), 2);
    std::filesystem::remove_all(dir);
}

TEST(Launch, FadesToTheSplashPointFourSecondsAfterThePolicyScreenIsReady) {
    GameRun run;
    ASSERT_TRUE(run.run("wait-for scene Splash 5"));
    double ready = run.timeOf("scene", {{"name", "Policy"}, {"phase", "ready"}});
    double splash = run.timeOf("scene", {{"name", "Splash"}, {"phase", "enter"}});
    EXPECT_NEAR(splash - ready, 0.4, 1.0 / 30 + 1e-6);
    EXPECT_NEAR(run.timeOf("scene", {{"name", "Splash"}, {"phase", "ready"}}) - splash, 0.5, 1.0 / 30 + 1e-6);
}

}  // namespace
