// The automation driver and the game binary's run modes, against a small test screen of the pack.
#include "engine/platform/driver.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/menu.h"
#include "engine/media/texture.h"
#include "engine/platform/application.h"
#include "engine/platform/host.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

// The test screen: the book follows the finger that picked it; a drop on the target is logged;
// the pad reports its touches; the hero idles; an optional lookup of a node the file lacks.
class TestScreen : public Layer {
public:
    static Scene* createScene(bool lookUpAbsent) {
        Scene* s = Scene::create();
        auto* l = new TestScreen();
        l->init(lookUpAbsent);
        l->releaseLater();
        s->addChild(l);
        return s;
    }

private:
    using Layer::init;
    void init(bool lookUpAbsent) {
        root = SceneFile::loadNode("driverTest.csb");
        addChild(root);
        Timeline* tl = SceneFile::loadTimeline("driverTest.csb");
        root->runAction(tl);
        tl->play("idle", true);
        book = seek(root, "book");
        target = seek(root, "target");
        seekAs<TouchArea>(root, "pad")->setTouchHandler([](Ref*, TouchPhase p) {
            log("pad %s", touchPhaseName(p));
        });
        if (lookUpAbsent) seek(root, "absent")->setVisible(true);
        auto* l = TouchListener::create();
        l->onTouchBegan = [this](Touch* t, Event*) {
            dragging = book->getBoundingBox().containsPoint(t->getLocation());
            return dragging;
        };
        l->onTouchMoved = [this](Touch* t, Event*) { book->setPosition(t->getLocation()); };
        l->onTouchEnded = [this](Touch* t, Event*) {
            if (target->getBoundingBox().containsPoint(t->getLocation())) log("dropped-on-target");
        };
        Stage::instance()->inputRouter()->addForNode(l, this);
    }
    Node* root = nullptr;
    Node* book = nullptr;
    Node* target = nullptr;
    bool dragging = false;
};

class TestApp : public Application {
public:
    explicit TestApp(bool lookUpAbsent) : absent_(lookUpAbsent) {}
    bool onLaunched() override {
        for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
            Files::instance()->addSearchPath(p);
        Stage::instance()->startWith(TestScreen::createScene(absent_));
        return true;
    }
    void onBackground() override { Stage::instance()->freeze(); }
    void onForeground() override { Stage::instance()->unfreeze(); }

private:
    bool absent_;
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = enginetest::tempFolder("quillon-driver");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the script through the game binary's own entry, as `quillonbergstead --headless --script`.
    int runScript(const std::string& script, std::vector<std::string> extra = {}, bool lookUpAbsent = false) {
        std::string path = dir + "/test.script";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"quillonbergstead", "--headless",  "--script", path,
                                         "--data",           dir + "/data", "--trace",  dir + "/trace.jsonl"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        GameBinary game{.makeApp = [&] { return new TestApp(lookUpAbsent); }, .contentDir = QB_CONTENT_DIR};
        int status = runMain(int(argv.size()), argv.data(), game);
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    // The trace file as (ev, line) pairs.
    std::vector<std::string> traceLines(const std::string& ev) {
        std::ifstream in(dir + "/trace.jsonl");
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"ev\":\"" + ev + "\"") != std::string::npos) out.push_back(line);
        return out;
    }

    std::string dir, err;
};

TEST_F(DriverTest, TapsByPathDragsOntoANodeAndWaitsForEvents) {
    ASSERT_EQ(runScript("# the nested book's centre, then the pad\n"
                        "tap book/book\n"
                        "tap pad\n"
                        "wait-for event log \"text=pad ended\" 1\n"
                        "drag book target 8\n"
                        "wait-for event log text=dropped-on-target 1\n"),
              0)
        << err;
    auto touches = traceLines("touch");
    ASSERT_GE(touches.size(), 4u);
    // book/book: the inner sprite at (100, 120) inside the outer one (200 x 240 centred on 180, 640).
    EXPECT_NE(touches[0].find("\"phase\":\"began\",\"x\":180.0,\"y\":640.0"), std::string::npos)
        << touches[0];
    EXPECT_NE(touches[2].find("\"x\":320.0,\"y\":80.0"), std::string::npos) << touches[2];
    auto logs = traceLines("log");
    auto has = [&](const std::string& text) {
        for (auto& l : logs)
            if (l.find("\"text\":\"" + text + "\"") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("pad began"));
    EXPECT_EQ(traceLines("touch").size(), 4u + 10u);  // two taps, then press, 8 moves, release
}

TEST_F(DriverTest, WaitsForEventsAndVisibilityAndFailsATimeOutWithItsReason) {
    EXPECT_EQ(runScript("wait-for event anim name=idle loop=true 1\n"
                        "wait-for visible hero/body_Bone/head_Bone/eye_Bone/lenz 1\n"
                        "wait-for scene TestScreen 1\n"
                        "wait 0.5\n"),
              0)
        << err;
    // A node that is there but not seen is not visible: hidden, under a hidden parent, clear.
    for (const char* unseen : {"nowhere", "hidden", "shut/inside", "clear"}) {
        SCOPED_TRACE(unseen);
        EXPECT_EQ(runScript(std::string("wait 0.2\nwait-for visible ") + unseen + " 0.5\ntap book\n"), 1);
        EXPECT_NE(err.find(std::string("line 2: timed out after 0.5 s waiting for visible ") + unseen),
                  std::string::npos)
            << err;
        EXPECT_TRUE(traceLines("touch").empty());  // the script stopped at the failure
    }
    EXPECT_EQ(runScript("frobnicate\n"), 1);
    EXPECT_NE(err.find("line 1: unknown command frobnicate"), std::string::npos) << err;
}

TEST_F(DriverTest, ScreenshotDecodesAndDumpListsTheTree) {
    ASSERT_EQ(
        runScript("wait 0.1\nshot " + dir + "/shot.png\ndump " + dir + "/tree.json\n", {"--size", "320x480"}),
        0)
        << err;
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(Files::instance()->readBytes(dir + "/shot.png", bytes));
    ASSERT_TRUE(decodeImage(bytes, w, h, rgba));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 480);
    // The target sprite (#e8735a) is drawn at its place: (460, 240) in design units is (230, 360) here.
    const uint8_t* px = &rgba[(size_t(360) * 320 + 230) * 4];
    EXPECT_NEAR(px[0], 0xe8, 2);
    EXPECT_NEAR(px[1], 0x73, 2);

    json_error_t e;
    json_t* tree = json_load_file((dir + "/tree.json").c_str(), 0, &e);
    ASSERT_NE(tree, nullptr) << e.text;
    EXPECT_STREQ(json_string_value(json_object_get(tree, "screen")), "TestScreen");
    std::vector<std::string> names;
    std::function<void(json_t*)> walk = [&](json_t* n) {
        names.push_back(json_string_value(json_object_get(n, "name")));
        size_t i;
        json_t* c;
        json_array_foreach(json_object_get(n, "children"), i, c) walk(c);
    };
    walk(tree);
    for (const char* n : {"book", "target", "pad", "hero", "lenz"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    json_decref(tree);
}

TEST_F(DriverTest, StrictModeFailsARunWithMissingContent) {
    EXPECT_EQ(runScript("wait 0.1\n", {"--strict"}), 0) << err;
    EXPECT_EQ(runScript("wait 0.1\n", {"--strict"}, /*lookUpAbsent=*/true), 1);
    EXPECT_NE(err.find("node absent (driverTest.csb)"), std::string::npos) << err;
    EXPECT_EQ(runScript("wait 0.1\n", {}, /*lookUpAbsent=*/true), 0);  // without --strict the run goes on
}

TEST_F(DriverTest, BackgroundStopsGameTime) {
    ASSERT_EQ(runScript("wait 1\nbackground\nwait 5\nforeground\nwait 1\n"), 0) << err;
    // The trace's clock stood still while in the background: the last event is at about 2 s.
    auto idle = traceLines("anim");
    ASSERT_FALSE(idle.empty());
    std::ifstream in(dir + "/trace.jsonl");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_NE(last.find("\"t\":2.0"), std::string::npos) << last;
}

}  // namespace

namespace {

// Inside double quotes \" is a quote and \\ a backslash, so any logged text can be waited for.
TEST(DriverQuotes, AnEventValueMayHoldQuotesAndBackslashes) {
    engine::RuntimeOptions opts;
    opts.quietLog = true;
    engine::Runtime rt(opts);
    engine::log("say \"hi\" to C:\\games");
    struct Case {
        const char* command;
        bool holds;
    } cases[] = {
        {R"(wait-for event log "text=say \"hi\" to C:\\games" 0.1)", true},
        {R"(wait-for event log "text=say \"hi\" to C:\games" 0.1)", true},  // a lone backslash stays
        {R"(wait-for event log "text=say "hi" to C:\\games" 0.1)", false},  // quotes only group
    };
    for (const Case& c : cases) {
        engine::Driver driver(nullptr);  // each looks back to the start of the run
        std::string err;
        EXPECT_EQ(driver.runCommand(c.command, err), c.holds) << c.command << ": " << err;
    }
}

}  // namespace
