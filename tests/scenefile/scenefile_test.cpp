/*
 * Checks that scene files turn into node trees and timelines, using small JSON files written
 * during the run as well as the generated content pack. The fixture starts a runtime and an empty
 * running scene, and tests hang loaded trees on it so that stepping the runtime advances their
 * actions. Besides the nodes themselves, the tests read the event trace: a failed lookup or load
 * has to leave a "missing" event and still return a usable object. Many of them note the trace's
 * size first and count only the events after that mark. The timeline tests share one further
 * fixture, whose keys are chosen so that each step lands on a frame that can be worked out by
 * hand.
 */
#include "engine/scenefile/scenefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "engine/media/menu.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

RuntimeOptions withPack() {
    RuntimeOptions o;
    o.contentRoot = QB_CONTENT_DIR;
    return o;
}

// GoogleTest builds a new fixture object for each test, so every test gets a runtime, a scene and
// a stage of its own. Nodes and files made by one test are not handed on to the next.
class SceneFileTest : public ::testing::Test {
protected:
    SceneFileTest() {
        // These folders let the tests name content by its bare file name, such as "home.png" or
        // "driverTest.csb". The pack test also loads each scene by file name alone, so a scene in
        // a folder that is not searched would be reported as missing there.
        for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop"})
            Files::instance()->addSearchPath(p);
        scene_ = Scene::create();
        Stage::instance()->startWith(scene_);
    }

    // Writes a scene file into the run's folder; returns its full path.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = rt_.dataDir() + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a loader. Opening it also truncates an existing file, which
        // lets a test call write() twice with one name to change a file.
        std::ofstream(path) << text;
        return path;
    }

    // Loads a tree into the running scene.
    Node* show(const std::string& file) {
        Node* root = SceneFile::loadNode(file);
        scene_->addChild(root);
        return root;
    }

    // Counts from the start of the trace, not from a mark, so an expected 0 covers everything the
    // test has done so far.
    size_t missing(const std::string& kind, const std::string& name) const {
        return Trace::get().count("missing", {{"kind", kind}, {"name", name}});
    }

    // Must stay a member that is initialised before the constructor body runs, because the body
    // already uses Files and Stage. As a base class member it also outlives the members of
    // TimelineTest, so the RefPtr there is released while the runtime still exists.
    Runtime rt_{withPack()};
    Scene* scene_ = nullptr;
};

// One node of every kind, with every field set on one of them.
const char* kEveryKind = R"({"root": {"name": "top", "size": [640, 960], "children": [
  {"kind": "node", "name": "plain", "position": [10, 20], "anchor": [0.5, 0.25], "size": [30, 40],
   "scale": [2, 3], "rotation": 45, "visible": false, "opacity": 128, "color": [1, 2, 3], "z": 5, "tag": 7},
  {"kind": "layer", "name": "layer"},
  {"kind": "sprite", "name": "pic", "picture": "home.png", "size": [5, 5], "scale": 0.5},
  {"kind": "sprite", "name": "bare", "size": [50, 60]},
  {"kind": "label", "name": "words", "text": "Hello", "font": "fonts/ARLRDBD_0.TTF", "fontSize": 20},
  {"kind": "particle", "name": "burst", "file": "particles/explosion.plist"},
  {"kind": "toucharea", "name": "pad", "size": [70, 80]},
  {"kind": "skeleton", "name": "skel", "children": [{"kind": "bone", "name": "b1"}]},
  {"kind": "mystery", "name": "odd", "children": [{"name": "kept"}]}
]}})";

// Loads one node of each kind and compares the result with a table in file order. The unknown kind
// "mystery" has to come back as a plain node that keeps its children, and the skeleton's bone has
// to be reachable as an ordinary child.
TEST_F(SceneFileTest, TreeKeepsKindsNamesGeometryAndOrder) {
    std::string file = write("every.csb", kEveryKind);
    Node* root = show(file);
    EXPECT_EQ(root->getSourceFile(), file);
    EXPECT_EQ(root->getName(), "top");

    struct Row {
        const char* name;
        const char* kind;
        Size size;
    };
    // An empty size means that the size is not checked, since the loop compares only rows with a
    // width above 0. The layer has no size in the file, yet 640x960 is expected of it. The picture
    // says 5x5 in the file but must come out as 100x100.
    const Row rows[] = {{"plain", "node", {30, 40}},   {"layer", "layer", {640, 960}},
                        {"pic", "sprite", {100, 100}},  // the picture's size, not the file's
                        {"bare", "sprite", {50, 60}},  {"words", "label", {}},
                        {"burst", "particle", {}},     {"pad", "toucharea", {70, 80}},
                        {"skel", "skeleton", {}},      {"odd", "node", {}}};
    // This has to be an ASSERT: the loop below indexes the children by row, so a shorter list
    // would be read past its end.
    ASSERT_EQ(root->getChildrenCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        Node* n = root->getChildren()[i].get();
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(n->getName(), rows[i].name);
        EXPECT_STREQ(n->kind(), rows[i].kind);
        if (rows[i].size.width > 0) {
            EXPECT_EQ(n->getContentSize(), rows[i].size);
        }
    }
    Node* plain = root->childNamed("plain");
    EXPECT_EQ(plain->getPosition(), Vec2(10, 20));
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.25f));
    EXPECT_EQ(plain->getScaleX(), 2);
    EXPECT_EQ(plain->getScaleY(), 3);
    EXPECT_EQ(plain->getRotation(), 45);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(plain->getOpacity(), 128);
    EXPECT_EQ(plain->getColor(), (Rgb{1, 2, 3}));
    EXPECT_EQ(plain->zOrder(), 5);
    EXPECT_EQ(plain->getTag(), 7);
    // The file gives one number, 0.5, instead of a pair. Checking the y scale shows that a single
    // number applies to both axes.
    EXPECT_EQ(root->childNamed("pic")->getScaleY(), 0.5f);
    EXPECT_EQ(static_cast<Label*>(root->childNamed("words"))->getString(), "Hello");
    EXPECT_EQ(static_cast<ParticleSystem*>(root->childNamed("burst"))->file(), "particles/explosion.plist");
    EXPECT_STREQ(root->childNamed("skel")->childNamed("b1")->kind(), "bone");
    EXPECT_NE(root->childNamed("odd")->childNamed("kept"), nullptr);
    EXPECT_EQ(missing("picture", "home.png"), 0u);
    EXPECT_EQ(Trace::get().count("missing"), 0u);

    // Every load is a fresh tree.
    Node* again = SceneFile::loadNode(file);
    // The first tree is still held by the scene, so its address cannot have been reused and
    // different pointers really mean different trees.
    EXPECT_NE(again, root);
    EXPECT_TRUE(again->childNamed("plain")->getChildrenCount() == 0 &&
                again->childNamed("plain")->getTag() == 7);
}

TEST_F(SceneFileTest, FileChangedOnDiskIsReadAgain) {
    std::string file = write("change.csb", R"({"root": {"name": "first"}})");
    EXPECT_EQ(SceneFile::loadNode(file)->getName(), "first");
    // The new name is two characters longer, so the file differs in size as well as in content,
    // even when both writes fall within the same timestamp.
    write("change.csb", R"({"root": {"name": "second!"}})");
    EXPECT_EQ(SceneFile::loadNode(file)->getName(), "second!");
}

// Every kind of unusable file must give the same outcome: a childless node that still knows its
// source file, exactly one "missing" event of kind "scene", a log line with the reason, and a
// timeline with no length and no animations.
TEST_F(SceneFileTest, BadFilesGiveAnEmptyNodeAndAMissingEvent) {
    struct Case {
        const char* text;  // null: no file at all
        const char* logged;
        size_t size = 0;  // else a file of this many zero bytes (sparse: nothing is written)
    };
    // Kept in a named string because the table stores only its c_str() pointer, which has to stay
    // valid for the whole loop.
    const std::string tooLarge = "too large: " + std::to_string(kMaxSceneFile + 1) + " bytes, at most " +
                                 std::to_string(kMaxSceneFile);
    const Case cases[] = {{nullptr, "not found"},
                          {"{\"root\": {\"name\": ", "not valid JSON"},
                          {"[1, 2]", "no 'root'"},
                          {"{\"root\": 3}", "no 'root'"},
                          {"", tooLarge.c_str(), kMaxSceneFile + 1}};  // refused unread
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "bad" + std::to_string(n++) + ".csb";
        // With no text nothing is written and the bare name is used, so the loader is asked for a
        // file that does not exist. The other cases use the full path that write() returned.
        std::string file = c.text ? write(name, c.text) : name;
        // Grows the empty file to one byte over the limit, the smallest size that must be refused.
        if (c.size) std::filesystem::resize_file(file, c.size);
        SCOPED_TRACE(file);
        // Taken anew for each case, so the events of earlier bad files do not count towards this
        // one.
        size_t mark = Trace::get().size();
        Node* root = SceneFile::loadNode(file);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildrenCount(), 0u);
        EXPECT_EQ(root->getSourceFile(), file);
        // Counted before loadTimeline() is called on the same file below, so whatever that call
        // reports cannot change the result.
        EXPECT_EQ(Trace::get().count("missing", {{"kind", "scene"}, {"name", file}}, mark), 1u);
        bool logged = false;
        for (auto* e : Trace::get().find("log", {}, mark))
            logged |= e->field("text").find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
        Timeline* t = SceneFile::loadTimeline(file);
        EXPECT_EQ(t->getDuration(), 0);
        EXPECT_FALSE(t->hasAnimation("anything"));
    }
}

// A field of the wrong type costs only that field: the node is still created and the field keeps
// its default. An opacity that is a number but out of range is clamped instead, 999 becoming 255.
TEST_F(SceneFileTest, WrongFieldTypesAreLoggedAndLeftAtDefaults) {
    size_t mark = Trace::get().size();
    std::string file = write("types.csb", R"({"root": {"children": [
      {"name": "n", "position": "here", "scale": [1], "opacity": 999, "children": 4}]}})");
    Node* root = show(file);
    Node* n = root->childNamed("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getPosition(), Vec2());
    EXPECT_EQ(n->getScaleX(), 1);
    EXPECT_EQ(n->getOpacity(), 255);  // clamped
    std::vector<std::string> logged;
    for (auto* e : Trace::get().find("log", {}, mark)) logged.push_back(e->field("text"));
    const std::string at = "scene file " + file + ": node 'n': ";
    // Comparing the whole list fixes the order and the number of the messages too. The clamped
    // opacity has no entry, so clamping must not log anything.
    EXPECT_EQ(logged, (std::vector<std::string>{at + "'position' should be [x, y]; ignored",
                                                at + "'scale' should be a number or [x, y]; ignored",
                                                at + "'children' should be a list of nodes; ignored"}));
}

// --- The generated pack ----------------------------------------------------------------------------
TEST_F(SceneFileTest, EveryPackSceneLoadsWithoutMissingContent) {
    size_t scenes = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(QB_CONTENT_DIR)) {
        if (e.path().extension() != ".csb") continue;
        ++scenes;
        // All the trees are added to the same scene and stay there, so the frames run after the
        // loop step every pack scene and its timeline together.
        Node* root = show(e.path().filename().string());
        EXPECT_GT(root->getChildrenCount(), 0u) << e.path();
        root->runAction(SceneFile::loadTimeline(e.path().filename().string()));
    }
    rt_.frames(2);
    // Guards against passing on an empty or wrong content folder, where the loop would find
    // nothing to fail on.
    EXPECT_GE(scenes, 3u);
    for (auto* m : Trace::get().find("missing")) ADD_FAILURE() << m->toJson();
}

// The bones form the chain body_Bone, head_Bone, eye_Bone, with the sprite "lenz" at the end.
// boneNamed() finds a bone at any depth but no sprite, childBone() finds only a direct child that
// is a bone, and seekPath() walks the same chain by node names.
TEST_F(SceneFileTest, BonesAreFoundThroughTheSkeletonAndAsChildren) {
    Node* root = show("driverTest.csb");
    auto* hero = seekAs<Skeleton>(root, "hero");
    ASSERT_TRUE(hero->isVisible());  // the real one, not a stand-in
    Bone* body = hero->boneNamed("body_Bone");
    Bone* eye = hero->boneNamed("eye_Bone");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(body->childBone("head_Bone"), hero->boneNamed("head_Bone"));
    EXPECT_EQ(body->childBone("eye_Bone"), nullptr);  // not a direct child
    EXPECT_EQ(body->childBone("body"), nullptr);      // a sprite, not a bone
    EXPECT_EQ(hero->boneNamed("lenz"), nullptr);
    EXPECT_EQ(seekPath(root, {"hero", "body_Bone", "head_Bone", "eye_Bone", "lenz"}),
              eye->childNamed("lenz"));
    // A child has the same name as its parent here. Each name in the path must go one level down,
    // so the result is the inner "book" and not the outer one.
    EXPECT_EQ(seekPath(root, {"book", "book"}), root->childNamed("book")->childNamed("book"));
    EXPECT_EQ(Trace::get().count("missing"), 0u);
}

// The panel has to be above the 960 high design area before it opens, centred after "exitIn", and
// above it again after "exitOut". The positions are taken in world space, as the panel and its
// buttons sit at different depths of the tree.
TEST_F(SceneFileTest, ExitMenuStartsHiddenAndSlidesToTheCentre) {
    for (const char* file : {"exitMenu.csb", "exitMenuPort.csb"}) {
        SCOPED_TRACE(file);
        Node* root = show(file);
        Node* panel = seek(root, "text");
        auto worldBox = [](Node* n) {
            // A node's bounding box is expressed in its parent's space, so it is the parent's
            // transform that brings it to world space. Using the node's own would apply its
            // position and scale twice.
            return n->getParent()->toWorldTransform().applyToRect(n->getBoundingBox());
        };
        // Checked before a timeline is attached, so this tests the layout stored in the file
        // itself. The check after holdAt(0) then tests the pose that the timeline gives at its
        // first frame.
        for (const char* button : {"yes", "no"})
            EXPECT_GT(worldBox(seek(panel, button)).getMinY(), 960) << button;
        Timeline* tl = SceneFile::loadTimeline(file);
        root->runAction(tl);
        tl->holdAt(0);
        EXPECT_GT(worldBox(panel).getMinY(), 960);
        tl->play("exitIn", false);
        rt_.advance(1);
        Rect shown = worldBox(panel);
        // The centre of the 640x960 design area is (320, 480). One second has to be enough for the
        // whole slide, as the panel must already be at rest there.
        EXPECT_NEAR(shown.getMidX(), 320, 0.01);
        EXPECT_NEAR(shown.getMidY(), 480, 0.01);
        tl->play("exitOut", false);
        rt_.advance(1);
        EXPECT_GT(worldBox(panel).getMinY(), 960);
    }
    Node* port = show("exitMenuPort.csb");
    for (const char* ad : {"rateus", "exitAd_0", "exitAd_1"})
        EXPECT_TRUE(seekAs<Sprite>(seek(port, "text"), ad)->isVisible());
    EXPECT_EQ(seek(seek(port, "text"), "exitAd_1")->getContentSize(), Size(200, 200));
    EXPECT_EQ(Trace::get().count("missing"), 0u);
}

// --- Stand-ins --------------------------------------------------------------------------------------
TEST_F(SceneFileTest, AbsentNodesGiveHarmlessStandIns) {
    Node* root = show("driverTest.csb");
    Node* book = seek(root, "book");
    struct Case {
        const char* what;
        std::function<Node*()> look;
        const char* name;
        const char* where;
    };
    // Held by a RefPtr because it has no parent, and the loop runs the runtime forward before and
    // after the case that uses it.
    RefPtr<Node> loose = Node::create();
    // "where" is the file of the loaded tree, even when the search starts below its root, and "?"
    // when there is no such file or no parent. A node of the wrong type is reported under the name
    // asked for. A path is reported up to the first link that fails, so "hero/nope" without
    // "lenz".
    const Case cases[] = {
        {"absent child", [&] { return seek(root, "ghost"); }, "ghost", "driverTest.csb"},
        {"below the root", [&] { return seek(book, "ghost2"); }, "ghost2", "driverTest.csb"},
        {"not from a file", [&] { return seek(loose.get(), "ghost3"); }, "ghost3", "?"},
        {"null parent", [&] { return seek(nullptr, "ghost4"); }, "ghost4", "?"},
        {"wrong type", [&] { return seekAs<ParticleSystem>(root, "pad"); }, "pad", "driverTest.csb"},
        {"absent sprite", [&] { return seekAs<Sprite>(root, "ghost5"); }, "ghost5", "driverTest.csb"},
        {"absent bone", [&] { return seekAs<Bone>(root, "ghost6"); }, "ghost6", "driverTest.csb"},
        {"absent link",
         [&] {
             return seekPath(root, {"hero", "nope", "lenz"});
         },
         "hero/nope", "driverTest.csb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t mark = Trace::get().size();
        Node* s = c.look();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(
            Trace::get().count("missing", {{"kind", "node"}, {"name", c.name}, {"where", c.where}}, mark),
            1u);
        // Without a filter on the fields, this makes sure that the lookup caused no second
        // "missing" event of another kind.
        EXPECT_EQ(Trace::get().count("missing", {}, mark), 1u);
        EXPECT_EQ(s->getParent(), nullptr);
        EXPECT_FALSE(s->isVisible());
        EXPECT_TRUE(s->getBoundingBox().isEmpty());

        bool fired = false;
        s->runAction(Sequence::create(MoveBy::create(0.1, {50, 50}), Call::create([&] { fired = true; })));
        s->addChild(Sprite::create("home.png"));
        if (auto* sprite = dynamic_cast<Sprite*>(s)) sprite->setTexture("next.png");
        rt_.advance(0.2);
        EXPECT_TRUE(fired);  // a sequence on a stand-in still finishes
        EXPECT_TRUE(s->getBoundingBox().isEmpty());
    }
    EXPECT_EQ(seekAs<TouchArea>(root, "pad"), root->childNamed("pad"));
}

// Uses no fixture, because the runtime has to end inside the test for the nodes left afterwards to
// be counted.
TEST(SceneFileStandIns, AreFreedWhenTheRuntimeEnds) {
    long before = Node::liveNodes();
    {
        Runtime rt;
        Node* root = Node::create();
        seek(root, "ghost")->addChild(Node::create());
        seekAs<Sprite>(root, "ghost")->runAction(Wait::create(10));
        rt.frames(1);
        EXPECT_EQ(Node::liveNodes(), before + 3);
    }
    EXPECT_EQ(Node::liveNodes(), before);
}

// --- Timelines --------------------------------------------------------------------------------------
// Node "a" moves (0,0) -> (100,0) over frames 0..10, then up to (100,100) by frame 20, and is hidden
// over frames 5..9; "b" fades in over 30..40. At 60 frames a second and 30 steps a second, each
// step is 2 frames.
const char* kTimeline = R"({"root": {"name": "top", "children": [{"name": "a"}, {"name": "b"}]},
 "timeline": {"fps": 60, "tracks": [
   {"node": "a", "property": "position", "keys": [[10, [100, 0]], [0, [0, 0]], [20, [100, 100]]]},
   {"node": "a", "property": "visible", "keys": [[0, true], [5, false], [10, true]]},
   {"node": "b", "property": "opacity", "keys": [[30, 0], [40, 255]]}],
  "animations": [{"name": "go", "start": 0, "end": 10}, {"name": "up", "start": 10, "end": 20},
                 {"name": "fadeB", "start": 30, "end": 40}]}})";

// Attaches the timeline to the loaded tree and runs one frame without playing anything, so each
// test starts from an idle timeline that is already bound to its nodes.
class TimelineTest : public SceneFileTest {
protected:
    TimelineTest() {
        file_ = write("timeline.csb", kTimeline);
        root_ = show(file_);
        a_ = root_->childNamed("a");
        b_ = root_->childNamed("b");
        tl_ = SceneFile::loadTimeline(file_);
        root_->runAction(tl_.get());
        rt_.frames(1);
    }
    std::string file_;
    Node *root_ = nullptr, *a_ = nullptr, *b_ = nullptr;
    // A RefPtr, since the tests still question the timeline after stopAllActions() has made the
    // node drop it.
    RefPtr<Timeline> tl_;
};

// Each case starts the timeline in some way, runs a number of steps and checks the frame, the
// playing state and node "a". All cases share one timeline, so each start must also replace
// whatever the case before left behind, such as a running loop.
TEST_F(TimelineTest, FramesFollowThePlayRules) {
    struct Case {
        const char* what;
        std::function<void(Timeline*)> start;
        int steps;
        int frame;
        bool playing;
        Vec2 pos;
        bool visible;
    };
    // At 2 frames a step, 2 steps reach frame 4 and x = 40. Three steps reach frame 6, past the
    // hiding key at 5 without ever landing on it. In a loop over 0..10, 6 steps make 12 frames and
    // wrap to 2. Frame 15 lies halfway between keys 10 and 20, giving (100, 50). The file lists
    // the position keys as 10, 0, 20, so these values also need them put in order.
    const Case cases[] = {
        {"linear between keys", [](Timeline* t) { t->play("go", false); }, 2, 4, true, {40, 0}, true},
        {"switches at the key", [](Timeline* t) { t->play("go", false); }, 3, 6, true, {60, 0}, false},
        {"once ends on the last frame",
         [](Timeline* t) { t->play("go", false); },
         30,
         10,
         false,
         {100, 0},
         true},
        {"looping wraps to the start", [](Timeline* t) { t->play("go", true); }, 6, 2, true, {20, 0}, true},
        {"second range", [](Timeline* t) { t->play("up", false); }, 30, 20, false, {100, 100}, true},
        {"go to frame and pause holds", [](Timeline* t) { t->holdAt(15); }, 10, 15, false, {100, 50}, true},
        {"pause holds",
         [](Timeline* t) {
             // Paused before any step has run, yet "a" must be at (0, 0) although the case before
             // left it at (100, 50). The first frame of a range therefore has to be applied even
             // when no time passes.
             t->play("go", true);
             t->pause();
         },
         10,
         0,
         false,
         {0, 0},
         true},
        {"resume goes on",
         [](Timeline* t) {
             t->play("go", false);
             t->pause();
             t->resume();
         },
         1,
         2,
         true,
         {20, 0},
         true},
        {"play from a frame to the end",
         [](Timeline* t) { t->playFrom(15, false); },
         30,
         40,
         false,
         {100, 100},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start(tl_.get());
        rt_.frames(c.steps);
        EXPECT_EQ(tl_->getCurrentFrame(), c.frame);
        EXPECT_EQ(tl_->isPlaying(), c.playing);
        EXPECT_NEAR(a_->getPositionX(), c.pos.x, 1e-3);
        EXPECT_NEAR(a_->getPositionY(), c.pos.y, 1e-3);
        EXPECT_EQ(a_->isVisible(), c.visible);
    }
    EXPECT_EQ(tl_->getDuration(), 40);
    EXPECT_EQ(Trace::get().count("missing"), 0u);
}

// "a" has tracks, but their last keys are at frames 20 and 10, before the range 30..40 begins.
// Such a node must not be written to, or it would be pulled back to its last key while other code
// moves it.
TEST_F(TimelineTest, ARangeDrivesOnlyTheNodesItAnimates) {
    a_->setPosition(7, 7);
    tl_->play("fadeB", false);
    rt_.frames(3);
    EXPECT_EQ(a_->getPosition(), Vec2(7, 7));  // left to the code moving it
    // Three steps go from frame 30 to 36, which is 6/10 of the fade: 0.6 * 255 = 153.
    EXPECT_EQ(b_->getOpacity(), 153);          // 6 of 10 frames
}

TEST_F(TimelineTest, PlaysAreTracedAndUnknownNamesOnlyReported) {
    size_t mark = Trace::get().size();
    tl_->play("go", true);
    EXPECT_EQ(Trace::get().count("anim", {{"node", "top"}, {"name", "go"}, {"loop", "true"}}, mark), 1u);
    rt_.frames(2);
    // A second mark, so that the "anim" event of the valid play above is not counted against the
    // unknown name.
    size_t before = Trace::get().size();
    tl_->play("nope", false);
    EXPECT_EQ(
        Trace::get().count("missing", {{"kind", "animation"}, {"name", "nope"}, {"where", file_}}, before),
        1u);
    EXPECT_EQ(Trace::get().count("anim", {}, before), 0u);
    EXPECT_TRUE(tl_->isPlaying());  // the loop goes on untouched
    // Two steps of 2 frames. The refused play must neither restart the loop nor move it.
    EXPECT_EQ(tl_->getCurrentFrame(), 4);
}

TEST_F(TimelineTest, StoppingTheNodesActionsStopsTheTimeline) {
    tl_->play("go", true);
    rt_.frames(2);
    root_->stopAllActions();
    Vec2 held = a_->getPosition();
    rt_.frames(5);
    EXPECT_FALSE(tl_->isPlaying());
    EXPECT_EQ(a_->getPosition(), held);
    EXPECT_EQ(root_->runningActionCount(), 0u);
}

// The timeline has no node yet when play() is called, so the request has to be kept. The mark is
// taken between play() and runAction(), which shows that the "anim" event is written on attaching,
// when the node's name is known.
TEST_F(TimelineTest, APlayAskedBeforeTheRunStartsWithIt) {
    Node* other = show(file_);
    Timeline* t = SceneFile::loadTimeline(file_);
    t->play("up", false);
    size_t mark = Trace::get().size();
    other->runAction(t);
    EXPECT_EQ(Trace::get().count("anim", {{"node", "top"}, {"name", "up"}}, mark), 1u);
    rt_.frames(30);
    EXPECT_EQ(other->childNamed("a")->getPosition(), Vec2(100, 100));
    // Both trees come from the same file and have the same names, so this shows that a timeline
    // finds its nodes under the node it runs on and nowhere else.
    EXPECT_EQ(a_->getPosition(), Vec2(0, 0));  // the first tree is another timeline's
}

// Runs a timeline on a tree that lacks node "b". The event must name the timeline's file, not the
// tree's, and must appear once in all, even though the played range animates "b" over several
// steps.
TEST_F(TimelineTest, TracksForAbsentNodesAreReported) {
    Node* stranger = show(write("other.csb", R"({"root": {"name": "x", "children": [{"name": "a"}]}})"));
    size_t mark = Trace::get().size();
    Timeline* t = SceneFile::loadTimeline(file_);
    stranger->runAction(t);
    t->play("fadeB", false);
    rt_.frames(10);
    EXPECT_EQ(Trace::get().count("missing", {{"kind", "node"}, {"name", "b"}, {"where", file_}}, mark), 1u);
    EXPECT_EQ(Trace::get().count("missing", {}, mark), 1u);
}

}  // namespace
