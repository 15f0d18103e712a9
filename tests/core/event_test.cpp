/*
 * Drives the engine's input router with hand-made touches and key presses and checks which
 * listeners hear them, and in what order. The fixture starts a runtime with a running scene, and
 * its watchers append their callbacks to one string, so a whole dispatch is compared as text. A
 * test registers listeners, dispatches a began, then sends moves and an end or cancel under the
 * same touch id; who claimed the began decides who hears the rest. Several tests also read the
 * shared trace, noting its size first so that earlier records stay out of the count.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"
#include "tests/support/engine_test.h"

namespace {

using namespace engine;

using enginetest::quiet;

using enginetest::view;

// A running scene, and a journal of what listeners receive: "name:<phase letter><touch id>".
class EventTest : public ::testing::Test {
public:
    // The scene has to be running before a test body starts, because a listener tied to a node
    // outside a running scene gets no touches.
    void SetUp() override {
        scene = Scene::create();
        Stage::instance()->startWith(scene);
        Stage::instance()->step();
        d = Stage::instance()->inputRouter();
    }

    // The parent keeps the node alive, so the returned pointer is good while the node stays in the
    // tree. localZ orders it among its siblings, with arrival breaking ties; globalZ outranks tree
    // order.
    Node* child(Node* parent, int localZ = 0, float globalZ = 0) {
        Node* n = Node::create();
        n->setDrawLayer(globalZ);
        parent->addChild(n, localZ);
        return n;
    }

    // The separator goes in only when the journal already has an entry, so there is no leading
    // space to match: two notes for "a" give "a:b1 a:m1".
    void note(const std::string& name, char phase, Touch* t) {
        calls += (calls.empty() ? "" : " ") + name + ":" + phase + std::to_string(t->getId());
    }

    // The handlers outlive this call, so they copy the name and the claim flag. Swallowing takes
    // effect only together with a claim: a touch the listener turns down still travels on to the
    // next one.
    TouchListener* watch(const std::string& name, bool claims = false, bool swallows = false) {
        auto* l = TouchListener::create();
        l->setExclusive(swallows);
        l->onTouchBegan = [this, name, claims](Touch* t, Event*) {
            note(name, 'b', t);
            return claims;
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) { note(name, 'm', t); };
        l->onTouchEnded = [this, name](Touch* t, Event*) { note(name, 'e', t); };
        l->onTouchCancelled = [this, name](Touch* t, Event*) { note(name, 'c', t); };
        return l;
    }

    void tap(int id = 1, Vec2 at = view(100, 100)) {
        d->dispatchTouch(TouchPhase::Began, id, at);
        d->dispatchTouch(TouchPhase::Moved, id, at + Vec2(5, 5));
        d->dispatchTouch(TouchPhase::Ended, id, at + Vec2(5, 5));
    }

    // A member, so it exists before SetUp asks for the stage. gtest builds a new fixture per test,
    // which gives each test its own runtime.
    Runtime rt{quiet()};
    Scene* scene = nullptr;
    InputRouter* d = nullptr;
    std::string calls;
};

// No watcher here claims or swallows, so a single began visits the whole list and the journal
// shows the dispatch order. Nodes are visited in the reverse of their drawing order.
TEST_F(EventTest, BeganFollowsPrioritiesAndDrawingOrderFrontToBack) {
    struct Case {
        const char* what;
        std::function<void(EventTest&)> setup;
        const char* expected;
    };
    const Case cases[] = {
        {"fixed < 0 ascending, nodes front to back, fixed > 0 ascending",
         [](EventTest& t) {
             // Both nodes have z 0, so the later arrival is drawn on top and hears the touch
             // first. Registration is shuffled on purpose: 7, back, 1, front, -1, -5 comes out as
             // -5, -1, front, back, 1, 7.
             Node* back = t.child(t.scene);
             Node* front = t.child(t.scene);
             t.d->addWithPriority(t.watch("p7"), 7);
             t.d->addForNode(t.watch("back"), back);
             t.d->addWithPriority(t.watch("p1"), 1);
             t.d->addForNode(t.watch("front"), front);
             t.d->addWithPriority(t.watch("m1"), -1);
             t.d->addWithPriority(t.watch("m5"), -5);
         },
         "m5:b1 m1:b1 front:b1 back:b1 p1:b1 p7:b1"},
        {"children below z 0 draw before their parent, the rest after",
         [](EventTest& t) {
             // Drawing goes under (-1), parent, over (1), and touches run the other way. The
             // parent registers last but still lands in the middle.
             Node* parent = t.child(t.scene);
             t.d->addForNode(t.watch("under"), t.child(parent, -1));
             t.d->addForNode(t.watch("over"), t.child(parent, 1));
             t.d->addForNode(t.watch("parent"), parent);
         },
         "over:b1 parent:b1 under:b1"},
        {"local z beats insertion order",
         [](EventTest& t) {
             // By arrival alone z1 would be on top; its smaller z puts it behind z2.
             t.d->addForNode(t.watch("z2"), t.child(t.scene, 2));
             t.d->addForNode(t.watch("z1"), t.child(t.scene, 1));
         },
         "z2:b1 z1:b1"},
        {"global z beats tree order",
         [](EventTest& t) {
             // Drawing order is lowered (-1), scene, later, raised (1). So a child with a negative
             // global z ends up behind even the scene that contains it, and raised beats a sibling
             // that arrived after it.
             Node* raised = t.child(t.scene, 0, 1);
             Node* later = t.child(t.scene);
             Node* lowered = t.child(later, 0, -1);
             t.d->addForNode(t.watch("lowered"), lowered);
             t.d->addForNode(t.watch("later"), later);
             t.d->addForNode(t.watch("raised"), raised);
             t.d->addForNode(t.watch("scene"), t.scene);
         },
         "raised:b1 later:b1 scene:b1 lowered:b1"},
        {"on one node the later listener comes first",
         [](EventTest& t) {
             Node* n = t.child(t.scene);
             t.d->addForNode(t.watch("first"), n);
             t.d->addForNode(t.watch("second"), n);
         },
         "second:b1 first:b1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one runtime, so listeners, nodes and journal left by the previous row
        // have to go before the next setup runs.
        d->removeAllListeners();
        scene->removeAllChildren();
        calls.clear();
        c.setup(*this);
        d->dispatchTouch(TouchPhase::Began, 1, view(10, 10));
        EXPECT_EQ(calls, c.expected);
        // Closes touch 1 after the comparison, so the next row can begin the same id afresh.
        d->dispatchTouch(TouchPhase::Ended, 1, view(10, 10));
    }
}

// Listeners at fixed priorities 1, 2, ... in table order; each row taps once (began, moved, ended).
TEST_F(EventTest, ClaimsSwallowingAndRemovalDuringDispatch) {
    // The defaults describe a plain watcher that hears began and claims nothing, so a row spells
    // out just what differs. A removeOn of 0 means the listener removes no one.
    struct ListenerSetup {
        std::string name;
        bool claims = false, swallows = false, hasBegan = true;
        char removeOn = 0;         // phase letter of the callback that removes
        std::string removes = "";  // a listener's name, or "*" for all
    };
    struct Case {
        const char* what;
        std::vector<ListenerSetup> listeners;
        const char* expected;
    };
    // In the sharing row, a claims without swallowing, b declines, and c claims and swallows, so d
    // at priority 4 hears nothing and the move and end go to a and c. Removal counts at once: when
    // a drops b during began, the walk skips b and goes on to c.
    const Case cases[] = {
        {"a swallowing claim stops the touch", {{"a", true, true}, {"b", true}}, "a:b1 a:m1 a:e1"},
        {"non-swallowing claims share the touch; moves go only to claimants",
         {{"a", true}, {"b"}, {"c", true, true}, {"d", true}},
         "a:b1 b:b1 c:b1 a:m1 c:m1 a:e1 c:e1"},
        {"no one claims", {{"a"}, {"b"}}, "a:b1 b:b1"},
        {"a listener without a began handler never claims",
         {{"a", true, true, false}, {"b", true}},
         "b:b1 b:m1 b:e1"},
        {"removing all in began delivers nothing more",
         {{"a", true, false, true, 'b', "*"}, {"b", true}},
         "a:b1"},
        {"removing a later listener in began",
         {{"a", false, false, true, 'b', "b"}, {"b", true}, {"c", true}},
         "a:b1 c:b1 c:m1 c:e1"},
        {"a listener removing itself in began does not claim",
         {{"a", true, false, true, 'b', "a"}, {"b", true}},
         "a:b1 b:b1 b:m1 b:e1"},
        {"a claimant removed in moved gets no end",
         {{"a", true, false, true, 'm', "a"}, {"b", true}},
         "a:b1 b:b1 a:m1 b:m1 b:e1"},
        {"a later claimant removed in moved",
         {{"a", true, false, true, 'm', "b"}, {"b", true}},
         "a:b1 b:b1 a:m1 a:e1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d->removeAllListeners();
        calls.clear();
        // The remove lambdas hold this map by reference and look names up during the tap, not
        // while the row is being built. That lets a listener remove one created after it, but the
        // map must live until tap() returns.
        std::map<std::string, TouchListener*> byName;
        int priority = 1;
        for (const ListenerSetup& s : c.listeners) {
            auto* l = watch(s.name, s.claims, s.swallows);
            // With the handler gone the claim flag is never returned, so the row shows that a
            // missing handler counts as a refusal, even for a swallowing listener.
            if (!s.hasBegan) l->onTouchBegan = nullptr;
            if (s.removeOn) {
                // at() throws on a name missing from the table, where operator[] would quietly add
                // a null listener and pass it to the router.
                auto remove = [this, &byName, s] {
                    if (s.removes == "*")
                        d->removeAllListeners();
                    else
                        d->removeEventListener(byName.at(s.removes));
                };
                if (s.removeOn == 'b')
                    l->onTouchBegan = [this, s, remove](Touch* t, Event*) {
                        // The note comes first so the journal shows the call that did the
                        // removing. The handler still returns its claim afterwards, which proves
                        // that a claim from a listener no longer registered is ignored.
                        note(s.name, 'b', t);
                        remove();
                        return s.claims;
                    };
                else
                    l->onTouchMoved = [this, s, remove](Touch* t, Event*) {
                        note(s.name, 'm', t);
                        remove();
                    };
            }
            byName[s.name] = l;
            d->addWithPriority(l, priority++);
        }
        tap();
        EXPECT_EQ(calls, c.expected);
    }
}

// Listener a removes and re-adds b while touch 1 is still on its way to b. One b:b1 shows that b
// was neither lost nor visited twice in that dispatch.
TEST_F(EventTest, AListenerRemovedAndAddedAgainInOneDispatchIsThereOnce) {
    auto* b = watch("b");
    auto* a = watch("a");
    a->onTouchBegan = [this, b](Touch* t, Event*) {
        note("a", 'b', t);
        d->removeEventListener(b);
        d->addWithPriority(b, 2);
        return false;
    };
    d->addWithPriority(a, 1);
    d->addWithPriority(b, 2);
    tap(1);
    // Without a handler, a leaves the list alone during the second tap, so a leftover duplicate of
    // b would show up as a second b:b2.
    a->onTouchBegan = nullptr;
    tap(2);
    EXPECT_EQ(calls, "a:b1 b:b1 b:b2");
    EXPECT_EQ(d->listenerCount(), 2u);
}

// Claims are kept per touch id. Finger 1 begins at x 100 and belongs to left; finger 2 begins at x
// 500, is turned down by left and falls through to any. Interleaved moves then go to each finger's
// own claimant.
TEST_F(EventTest, FingersAreDispatchedIndependently) {
    auto* left = watch("left", true, true);
    left->onTouchBegan = [this](Touch* t, Event*) {
        note("left", 'b', t);
        return t->getLocation().x < 320;
    };
    d->addWithPriority(left, -1);
    d->addWithPriority(watch("any", true, true), 1);

    d->dispatchTouch(TouchPhase::Began, 1, view(100, 100));
    d->dispatchTouch(TouchPhase::Began, 2, view(500, 100));
    d->dispatchTouch(TouchPhase::Moved, 2, view(510, 100));
    d->dispatchTouch(TouchPhase::Moved, 1, view(110, 100));
    d->dispatchTouch(TouchPhase::Ended, 1, view(110, 100));
    d->dispatchTouch(TouchPhase::Moved, 2, view(520, 100));
    d->dispatchTouch(TouchPhase::Cancelled, 2, view(520, 100));
    d->dispatchTouch(TouchPhase::Moved, 1, view(120, 100));  // already ended: goes nowhere
    EXPECT_EQ(calls, "left:b1 left:b2 any:b2 any:m2 left:m1 left:e1 any:m2 any:c2");
}

// Input arrives with y growing downwards and is read back with y growing upwards: 900 becomes 60,
// 890 becomes 70 and 870 becomes 90, each pair adding up to 960.
TEST_F(EventTest, TouchesCarryDesignLocationsAndAreTraced) {
    Vec2 loc, prev, start;
    auto* l = watch("a", true);
    l->onTouchMoved = [&](Touch* t, Event*) {
        // Runs on both moves, so the values checked are those of the second: previous is the first
        // move's point, while start stays at the began.
        loc = t->getLocation();
        prev = t->previousPoint();
        start = t->startPoint();
    };
    d->addWithPriority(l, 1);
    size_t from = Trace::get().size();
    d->dispatchTouch(TouchPhase::Began, 3, {100, 900});
    d->dispatchTouch(TouchPhase::Moved, 3, {110, 890});
    d->dispatchTouch(TouchPhase::Moved, 3, {130, 870});
    d->dispatchTouch(TouchPhase::Ended, 3, {130, 870});
    EXPECT_EQ(loc, Vec2(130, 90));
    EXPECT_EQ(prev, Vec2(110, 70));
    EXPECT_EQ(start, Vec2(100, 60));

    auto touches = Trace::get().find("touch", {}, from);
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0]->field("phase"), "began");
    EXPECT_EQ(touches[0]->field("id"), "3");
    // Trace fields are read as strings, so coordinates are converted back and compared as numbers,
    // whatever way they were printed.
    EXPECT_DOUBLE_EQ(std::stod(touches[0]->field("x")), 100);
    EXPECT_DOUBLE_EQ(std::stod(touches[0]->field("y")), 60);
    EXPECT_EQ(touches[1]->field("phase"), "moved");
    EXPECT_EQ(touches[3]->field("phase"), "ended");
}

TEST_F(EventTest, NodeListenersNeedARunningNodeAndEnabledListeners) {
    // Held by a reference of its own, since for part of the test the node has no parent to keep it
    // alive.
    RefPtr<Node> loose = Node::create();
    d->addForNode(watch("loose", true), loose.get());
    auto* off = watch("off", true);
    off->setEnabled(false);
    d->addWithPriority(off, -1);
    tap();
    EXPECT_EQ(calls, "");

    // Added to the running scene, it gets touches; taken out mid-touch (kept, not cleaned up), no more.
    scene->addChild(loose.get());
    d->dispatchTouch(TouchPhase::Began, 1, view(10, 10));
    loose->detachFromParent(false);
    d->dispatchTouch(TouchPhase::Moved, 1, view(20, 20));
    d->dispatchTouch(TouchPhase::Ended, 1, view(20, 20));
    // The claim made on began is not enough to receive the rest, and the detached node's listener
    // does not hear a cancel either.
    EXPECT_EQ(calls, "loose:b1");
}

TEST_F(EventTest, ListenersGoWithTheirNodes) {
    Node* parent = child(scene);
    Node* kid = child(parent);
    d->addForNode(watch("parent"), parent);
    d->addForNode(watch("kid"), kid);
    d->addWithPriority(watch("fixed"), 1);
    ASSERT_EQ(d->listenerCount(), 3u);

    // Without the second argument only the node's own listeners go and the kid's stays; passing
    // true below takes the whole subtree, leaving just the fixed one.
    d->removeListenersOf(parent);
    tap();
    EXPECT_EQ(calls, "kid:b1 fixed:b1");
    d->addForNode(watch("parent"), parent);
    d->removeListenersOf(parent, true);
    EXPECT_EQ(d->listenerCount(), 1u);

    Node* gone = child(scene);
    d->addForNode(watch("gone"), gone);
    gone->detachFromParent(true);
    Stage::instance()->step();  // the node is freed: its listener must not outlive it
    EXPECT_EQ(d->listenerCount(), 1u);
    calls.clear();
    tap();
    EXPECT_EQ(calls, "fixed:b1");
}

TEST_F(EventTest, DisabledDispatcherDropsInputButTracesIt) {
    d->addWithPriority(watch("a", true), 1);
    auto* keys = KeyListener::create();
    keys->onKeyPressed = [this](KeyCode, Event*) { calls += " key"; };
    d->addWithPriority(keys, 1);

    d->dispatchTouch(TouchPhase::Began, 1, view(10, 10));  // claimed before the fade
    // Taken after the began, so the count below covers exactly five touches: the move and end of
    // touch 1 and the three from tap(2).
    size_t from = Trace::get().size();
    d->setEnabled(false);
    d->dispatchTouch(TouchPhase::Moved, 1, view(20, 20));
    d->dispatchTouch(TouchPhase::Ended, 1, view(20, 20));  // ends as a cancel
    tap(2);
    d->dispatchKey(KeyCode::Escape, true);
    EXPECT_EQ(calls, "a:b1 a:c1");
    EXPECT_EQ(Trace::get().count("touch", {}, from), 5u);
    // The key handler did not run, yet the press is in the trace, with Escape recorded under the
    // name "back".
    EXPECT_EQ(Trace::get().count("key", {{"key", "back"}, {"phase", "pressed"}}, from), 1u);

    d->setEnabled(true);
    tap(4);
    EXPECT_EQ(calls, "a:b1 a:c1 a:b4 a:m4 a:e4");
}

// Listener a holds two touches and gets a cancel for both; b declined them and hears nothing more.
// The later move and end find no claim left under their ids.
TEST_F(EventTest, CancelAllTouchesEndsEveryClaim) {
    d->addWithPriority(watch("a", true), 1);
    d->addWithPriority(watch("b"), 2);
    d->dispatchTouch(TouchPhase::Began, 1, view(10, 10));
    d->dispatchTouch(TouchPhase::Began, 2, view(50, 10));
    d->cancelAllTouches();
    d->dispatchTouch(TouchPhase::Moved, 1, view(20, 20));
    d->dispatchTouch(TouchPhase::Ended, 2, view(20, 20));
    EXPECT_EQ(calls, "a:b1 b:b1 a:b2 b:b2 a:c1 a:c2");
    EXPECT_EQ(Trace::get().count("touch", {{"phase", "cancelled"}}), 2u);
}

// A key press has no claim: both listeners hear press and release, the fixed priority -1 ahead of
// the node's.
TEST_F(EventTest, KeysReachEveryKeyboardListenerAndTheBackKeyHasOneName) {
    std::string got;
    auto keyboard = [&got](const std::string& who) {
        auto* l = KeyListener::create();
        l->onKeyPressed = [&got, who](KeyCode k, Event*) { got += who + "+" + keyName(k) + " "; };
        l->onKeyReleased = [&got, who](KeyCode k, Event*) { got += who + "-" + keyName(k) + " "; };
        return l;
    };
    d->addForNode(keyboard("node"), child(scene));
    d->addWithPriority(keyboard("early"), -1);

    const struct {
        KeyCode key;
        const char* name;
    } keys[] = {{KeyCode::Escape, "back"},
                {KeyCode::Backspace, "back"},
                {KeyCode::Back, "back"},
                {KeyCode::Enter, "enter"},
                {KeyCode::Other, "other"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        got.clear();
        // Three rows share the name "back", so counting from the start of the trace would find two
        // presses by the second row instead of one.
        size_t from = Trace::get().size();
        d->dispatchKey(k.key, true);
        d->dispatchKey(k.key, false);
        std::string n = k.name;
        EXPECT_EQ(got, "early+" + n + " node+" + n + " early-" + n + " node-" + n + " ");
        EXPECT_EQ(Trace::get().count("key", {{"key", n}, {"phase", "pressed"}}, from), 1u);
        EXPECT_EQ(Trace::get().count("key", {{"key", n}, {"phase", "released"}}, from), 1u);
    }
}

}  // namespace
