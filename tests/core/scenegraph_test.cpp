// The scene graph, the stage's scene switches and fades, weak handles, files and the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/event.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

using enginetest::quiet;

// The tolerance absorbs float rounding from the sine and cosine in rotated boxes.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// The node is 20 by 40 at (100, 200). A centred anchor puts the corner at 100 - 10 and 200 - 20.
// At 45 degrees about the bottom left, the corner (20, 0) drops by 20 * sqrt(2) / 2, and the far
// corner reaches 30 * sqrt(2) to the right. Mirroring moves the box to x 80 but keeps its width
// positive.
TEST(SceneGraph, BoundingBoxFollowsAnchorScaleAndRotation) {
    Runtime rt(quiet());
    struct Case {
        const char* name;
        Vec2 anchor;
        float sx, sy, rotation;
        Rect expected;
    } cases[] = {
        {"anchor at the centre", {0.5f, 0.5f}, 1, 1, 0, {90, 180, 20, 40}},
        {"anchor bottom left", {0, 0}, 1, 1, 0, {100, 200, 20, 40}},
        {"scaled about the anchor", {0.5f, 0.5f}, 2, 0.5f, 0, {80, 190, 40, 20}},
        {"turned a quarter clockwise", {0.5f, 0.5f}, 1, 1, 90, {80, 190, 40, 20}},
        {"turned 45 degrees",
         {0, 0},
         1,
         1,
         45,
         {100, 200 - 20 * std::sqrt(2.0f) / 2, 30 * std::sqrt(2.0f), 30 * std::sqrt(2.0f)}},
        {"mirrored", {0, 0}, -1, 1, 0, {80, 200, 20, 40}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setContentSize({20, 40});
        n->setPosition(100, 200);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        Rect r = n->getBoundingBox();
        expectRect(r, c.expected.origin.x, c.expected.origin.y, c.expected.size.width,
                   c.expected.size.height);
    }
    // A node scaled to 0 has an empty box that contains nothing, not even its own position.
    Node* gone = Node::create();
    gone->setContentSize({50, 50});
    gone->setPosition(10, 10);
    gone->setScale(0);
    EXPECT_TRUE(gone->getBoundingBox().isEmpty());
    EXPECT_FALSE(gone->getBoundingBox().containsPoint({10, 10}));
}

// Worked through: the child turns (5, 0) into (0, -5), its position makes that (10, -5), the
// parent's scale (20, -10), and the parent's position (120, 90). The way back must undo these
// steps in reverse.
TEST(SceneGraph, ClockwiseRotationInsideAScaledParentAndBack) {
    Runtime rt(quiet());
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 0);
    child->setRotation(90);  // clockwise: the child's x axis points down on screen
    parent->addChild(child);
    Vec2 w = child->localToWorld({5, 0});
    EXPECT_NEAR(w.x, 120, 1e-3);
    EXPECT_NEAR(w.y, 90, 1e-3);
    Vec2 back = child->worldToLocal(w);
    EXPECT_NEAR(back.x, 5, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    // A layer places its bottom-left corner at its position and scales about its anchor.
    Layer* layer = Layer::create();
    layer->setAnchorPoint({0, 0});
    // An anchor at the bottom left keeps that corner at 0 while the height halves from 960 to 480.
    layer->setScaleY(0.5f);
    expectRect(layer->getBoundingBox(), 0, 0, 640, 480);
}

// Sorted by z, the children are b (-1), d (0), then a and c, both at 2 and therefore in order of
// arrival. An unknown name gives null instead of failing.
TEST(SceneGraph, ChildrenInZOrderThenArrivalAndLookupByName) {
    Runtime rt(quiet());
    Node* root = Node::create();
    const char* names[] = {"a", "b", "c", "d"};
    int zs[] = {2, -1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        Node* n = Node::create();
        root->addChild(n, zs[i], names[i]);
    }
    std::string order;
    for (Node* n : root->sortedChildren()) order += n->getName();
    EXPECT_EQ(order, "bdac");
    EXPECT_EQ(root->childNamed("c")->zOrder(), 2);
    EXPECT_EQ(root->childNamed("zz"), nullptr);
}

// A scene that records its lifecycle calls and runs a pending step.
class Probe : public Layer {
public:
    // The probe gives up its initial reference through releaseLater, so the caller has to add it
    // to a parent before the deferred releases are drained. The log must be set here, since the
    // lifecycle callbacks use the pointer unchecked.
    static Probe* create(std::vector<std::string>* log, const std::string& tag) {
        auto* p = new Probe();
        p->log_ = log;
        p->tag_ = tag;
        p->releaseLater();
        return p;
    }
    // Like the other overrides, calls the base class first, so an entry is logged once the layer's
    // own handling has finished.
    void onEnter() override {
        Layer::onEnter();
        log_->push_back(tag_ + ":enter");
    }
    void onEntered() override {
        Layer::onEntered();
        log_->push_back(tag_ + ":ready");
    }
    void onLeaving() override {
        Layer::onLeaving();
        log_->push_back(tag_ + ":leaving");
    }
    void onExit() override {
        Layer::onExit();
        log_->push_back(tag_ + ":exit");
    }

private:
    // Borrowed: the vector belongs to the test and must outlive the probe.
    std::vector<std::string>* log_ = nullptr;
    std::string tag_;
};

// The probe hears about the scene's lifecycle as its child. It is the first child, which the test
// with a hundred switches relies on when it uses getChildren()[0].
Scene* probeScene(std::vector<std::string>* log, const std::string& tag) {
    Scene* s = Scene::create();
    s->addChild(Probe::create(log, tag));
    return s;
}

// A fade splits a switch in two: A's leaving and B's enter come at once, A's exit and B's ready
// when the fade ends. Without a fade, as in startWith, enter and ready follow each other directly.
TEST(Stage, FadeEntersTheNewSceneAtOnceAndKeepsTheOldOneRunningUntilTheEnd) {
    std::vector<std::string> log;  // outlives the runtime, whose shutdown still reports exits
    Runtime rt(quiet());
    Stage* d = Stage::instance();
    d->startWith(probeScene(&log, "A"));
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:ready"}));

    // The old scene's pending step keeps running during the fade.
    int oldSteps = 0;
    // Repeats every 0.1 s without end, so the counter shows how long the old scene's actions go on
    // running.
    d->runningScene()->runAction(
        Forever::create(Sequence::create(Wait::create(0.1), Call::create([&] { ++oldSteps; }))));
    int touches = 0;
    auto* l = TouchListener::create();
    // The comma expression counts the touch and then returns true, which claims it.
    l->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    d->inputRouter()->addWithPriority(l, -1);

    log.clear();
    d->replaceWith(probeScene(&log, "B"), 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"A:leaving", "B:enter"}));
    EXPECT_TRUE(d->isFading());

    // A second switch asked for during the fade is dropped; input is not delivered.
    d->replaceWith(probeScene(&log, "C"), 0.5f);
    d->inputRouter()->dispatchTouch(TouchPhase::Began, 0, {10, 10});
    d->inputRouter()->dispatchTouch(TouchPhase::Ended, 0, {10, 10});
    // Stops short of the 0.5 s fade, after the steps at 0.1, 0.2, 0.3 and 0.4. The next advance
    // takes the total to 0.55 and past its end.
    rt.advance(0.45);
    EXPECT_TRUE(d->isFading());
    EXPECT_EQ(oldSteps, 4);
    EXPECT_EQ(touches, 0);
    rt.advance(0.1);
    EXPECT_FALSE(d->isFading());
    // No entry from C appears, so the second request was dropped rather than queued until the fade
    // was over.
    EXPECT_EQ(log, (std::vector<std::string>{"A:leaving", "B:enter", "A:exit", "B:ready"}));
    EXPECT_EQ(Trace::get().count("scene", {{"name", "Probe"}, {"phase", "ready"}}), 2u);
    // Read after the fade, since the last advance may have added a step; what matters is that a
    // further second adds none.
    int stepsAtEnd = oldSteps;
    rt.advance(1);
    EXPECT_EQ(oldSteps, stepsAtEnd);  // the old scene is gone, and its actions with it
    d->inputRouter()->dispatchTouch(TouchPhase::Began, 0, {10, 10});
    EXPECT_EQ(touches, 1);
}

// Each pass builds 23 nodes: a scene, its probe, a tree root and 20 children. If switches failed
// to free them, the live count would climb far above the baseline.
TEST(Stage, AHundredSwitchesLeaveNoNodeBehind) {
    std::vector<std::string> log;  // outlives the runtime, whose shutdown still reports exits
    Runtime rt(quiet());
    Stage* d = Stage::instance();
    d->startWith(probeScene(&log, "first"));
    rt.frames(1);
    // Measured after one frame, so that the first scene has settled and is the only one counted.
    long baseline = Node::liveNodes();
    for (int i = 0; i < 100; ++i) {
        Scene* s = probeScene(&log, "s");
        Node* tree = Node::create();
        for (int k = 0; k < 20; ++k) tree->addChild(Node::create());
        s->getChildren()[0]->addChild(tree);
        // These actions do not finish by themselves, so a total of zero at the end means they were
        // removed along with their nodes.
        tree->runAction(Forever::create(Sequence::create(Wait::create(0.05), Call::create([] {}))));
        // Alternates hard cuts with half-second fades. The 0.6 s advance has to outlast the fade,
        // because a switch requested during one is dropped.
        d->replaceWith(s, i % 2 ? 0.5f : 0.0f);
        rt.advance(0.6);
    }
    d->replaceWith(probeScene(&log, "last"), 0.5f);  // the same shape as the first
    rt.advance(0.6);
    EXPECT_EQ(Node::liveNodes(), baseline);
    EXPECT_EQ(d->actionRunner()->totalActions(), 0u);
}

// The one-second wait is split around the freeze: 0.5 s before, a hundred steps that add nothing,
// then 0.5 s after. It fires just when both halves add up.
TEST(Stage, TimeStandsStillInTheBackground) {
    Runtime rt(quiet());
    Stage* d = Stage::instance();
    d->startWith(Scene::create());
    int fired = 0;
    d->runningScene()->runAction(Sequence::create(Wait::create(1.0), Call::create([&] { ++fired; })));
    rt.advance(0.5);
    d->freeze();
    for (int i = 0; i < 100; ++i) d->step();
    EXPECT_NEAR(d->getGameTime(), 0.5, 1e-9);
    EXPECT_EQ(fired, 0);
    d->unfreeze();
    rt.advance(0.5);
    EXPECT_EQ(fired, 1);
}

TEST(WeakRef, KnowsWhenItsNodeIsGone) {
    Runtime rt(quiet());
    WeakRef<Node> weak;
    {
        Node* n = Node::create();
        n->retain();
        weak = WeakRef<Node>(n);
        EXPECT_EQ(weak.get(), n);
        n->release();
    }
    // The retain and release above cancel out, but the reference from create() is still waiting
    // for its deferred release. Draining drops it, and only then does the handle expire.
    DeferredRelease::drain();
    EXPECT_TRUE(weak.expired());
    // A late completion queued for the next frame finds nothing to call into.
    bool ran = false;
    // The handle is asked when the callback runs, not when it is queued, which is how a late
    // callback can notice that its target has gone.
    Stage::instance()->scheduler()->runNextFrame([&] { ran = weak.get() != nullptr; });
    Stage::instance()->step();
    EXPECT_FALSE(ran);
}

// a.png lies in both folders and comes from misc, the path added first; b.png is found by falling
// through to scenes; a name found in neither gives an empty string.
TEST(Files, SearchPathsInOrderAndWritableFolderStaysClosed) {
    Runtime rt(quiet());
    namespace fs = std::filesystem;
    std::string root = rt.dataDir() + "/content/";
    for (const char* dir : {"misc", "scenes"}) fs::create_directories(root + dir);
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the lookups start.
    std::ofstream(root + "misc/a.png") << "m";
    std::ofstream(root + "scenes/a.png") << "s";
    std::ofstream(root + "scenes/b.png") << "s";
    Files* f = Files::instance();
    f->setContentRoot(root);
    f->addSearchPath("misc");
    f->addSearchPath("scenes");
    EXPECT_EQ(f->resolvePath("a.png"), root + "misc/a.png");
    EXPECT_EQ(f->resolvePath("b.png"), root + "scenes/b.png");
    EXPECT_EQ(f->resolvePath("c.png"), "");

    // Subfolders are accepted, but a name that is empty, absolute or climbs out through ".." gives
    // an empty path. "a/../../b.png" goes down one level and up two, so it ends outside despite
    // its harmless start.
    const std::string w = f->dataFolder();
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {{"exitImage.png", w + "exitImage.png"},
                 {"gallery/1.png", w + "gallery/1.png"},
                 {"../escape.png", ""},
                 {"a/../../b.png", ""},
                 {"/etc/passwd", ""},
                 {"", ""}};
    for (auto& c : cases) EXPECT_EQ(f->writablePathFor(c.name), c.expected) << c.name;

    // An atomic write into a folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(f->writeFileAtomic(w + "nowhere/x.png", "abc", 3));
    EXPECT_FALSE(fs::exists(w + "nowhere/x.png.part"));
    EXPECT_TRUE(f->writeFileAtomic(w + "x.png", "abc", 3));
    std::string back;
    EXPECT_TRUE(f->readText(w + "x.png", back));
    EXPECT_EQ(back, "abc");
}

// Values keep their JSON type in the file, while count() matches them as text: false reads as
// "false" and the real 0.0 as "0", so asking for "0" does not find the false setting.
TEST(Trace, KeepsJsonTypesAndWritesJsonLines) {
    Runtime rt(quiet());
    std::string path = rt.dataDir() + "/trace.jsonl";
    Trace& t = Trace::get();
    ASSERT_TRUE(t.openOutput(path));
    t.record("setting", {{"key", json_string("touchState")}, {"value", json_false()}});
    t.record("music-volume", {{"volume", json_real(0.0)}});
    // A line that is not valid UTF-8 (a file name from outside, say) keeps every byte.
    engine::log("bad \xff byte, caf\xc3\xa9 \xe2\x82");
    // Closed before the file is read back, so that buffered lines have been written out.
    t.closeOutput();
    EXPECT_EQ(t.count("setting", {{"value", "false"}}), 1u);
    EXPECT_EQ(t.count("music-volume", {{"volume", "0"}}), 1u);
    EXPECT_EQ(t.count("setting", {{"value", "0"}}), 0u);
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // An assert, because the indexing below would run past the end if a line were missing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"t":0.0,"ev":"setting","key":"touchState","value":false})");
    // The raw literal shows the JSON text, where a doubled backslash stands for one. Byte ff and
    // the cut-off sequence e2 82 become visible escapes, while the complete pair c3 a9 stays as é.
    EXPECT_EQ(lines[2], R"({"t":0.0,"ev":"log","text":"bad \\xff byte, café \\xe2\\x82"})");
    EXPECT_FALSE(t.outputFailed());
}

}  // namespace
