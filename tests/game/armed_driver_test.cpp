// What the stories expect, as automation sees it: the driver's `wait-for armed` and the armed
// targets in `dump`; and the game's own launch options (`--hints`).
#include <jansson.h>

#include <string>
#include <vector>

#include "tests/game/story_timing.h"

namespace {

TEST(WaitForArmed, ReturnsOnTheFrameTheNodeIsArmedAndAtOnceWhileItIs) {
    StoryPlay s("GamePlayScenceZoo");
    ASSERT_TRUE(s.run.run("wait-for armed mommy 20"));
    double armed = s.run.timeOf("armed", {{"node", "mommy"}});
    ASSERT_GE(armed, 0);
    EXPECT_NEAR(s.run.stage()->getGameTime(), armed, kSameFrame);
    // Still armed: no frame passes.
    ASSERT_TRUE(s.run.run("wait-for armed mommy 1"));
    EXPECT_NEAR(s.run.stage()->getGameTime(), armed, kSameFrame);

    // A path names the one node at that path; after the take the node waits for its next arming.
    ASSERT_TRUE(s.run.run("wait 7\ntap mommy\nwait-for armed counter 5"));
    EXPECT_NEAR(s.run.stage()->getGameTime(), s.run.timeOf("armed", {{"node", "counter"}}), kSameFrame);
    ASSERT_TRUE(s.run.run("tap counter\nwait-for armed splash/tBtn1 5"));
    EXPECT_NEAR(s.run.stage()->getGameTime(), s.run.timeOf("armed", {{"node", "tBtn1"}}), kSameFrame);

    // Not armed in time: the script fails, saying what it waited for.
    std::string err;
    engine::Driver driver(nullptr);
    EXPECT_FALSE(driver.runCommand("wait-for armed counter 0.5", err));
    EXPECT_EQ(err, "timed out after 0.5 s waiting for armed counter 0.5");
}

// The dump's "armed" list: each target's node, gesture and box, a drag's place, a rub's area and moves.
TEST(DumpArmed, ListsEachArmedTargetWithWhatItWants) {
    struct Case {
        const char* scene;
        const char* reach;
        const char* node;
        const char* gesture;
    } cases[] = {
        {"GamePlayScenceZoo", "wait-for armed mommy 20", "mommy", "tap"},
        {"GamePlayScenceBabyFirstDay", "wait-for armed item1 20", "item1", "drag"},
        {"GamePlayScenceBabySpa", "wait-for armed btn1 20\nwait 7\ntap btn1", "item1", "rub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        StoryPlay s(c.scene);
        ASSERT_TRUE(s.run.run(c.reach));
        json_error_t e;
        json_t* root = json_loads(engine::Driver::dumpTree().c_str(), 0, &e);
        ASSERT_NE(root, nullptr);
        json_t* armed = json_object_get(root, "armed");
        ASSERT_TRUE(json_is_array(armed));
        json_t* found = nullptr;
        for (size_t i = 0; i < json_array_size(armed); ++i) {
            json_t* t = json_array_get(armed, i);
            if (std::string(json_string_value(json_object_get(t, "node"))) == c.node) found = t;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(json_string_value(json_object_get(found, "gesture")), c.gesture);
        EXPECT_EQ(json_array_size(json_object_get(found, "box")), 4u);
        bool drag = std::string(c.gesture) == "drag", rub = std::string(c.gesture) == "rub";
        EXPECT_EQ(json_array_size(json_object_get(found, "place")), drag ? 4u : 0u);
        EXPECT_EQ(json_array_size(json_object_get(found, "area")), rub ? 4u : 0u);
        EXPECT_EQ(json_integer_value(json_object_get(found, "moves")) > 0, rub);
        // The same boxes as the trace's "armed" event.
        auto event = s.run.trace().find("armed", {{"node", c.node}});
        ASSERT_FALSE(event.empty());
        char* box = json_dumps(json_object_get(found, "box"), JSON_COMPACT);
        EXPECT_EQ(std::string(box), event.back()->field("box"));
        free(box);
        json_decref(root);
    }
}

// The game's own options: a value it does not take, or an option it does not know, fails the run
// at once with the reason and the usage.
TEST(GameOptions, AWrongHintsValueOrAnUnknownOptionFailsTheRunWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--hints", "maybe"}, "--hints wants one of: on off"},
        {{"--lanterns", "on"}, "unknown option --lanterns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string err;
        int status = runGameMain(c.args, err);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find(std::string(c.reason) + "\nusage: quillonbergstead"), std::string::npos) << err;
    }
}

}  // namespace
