/*
 * Drives the engine's timed and instant actions frame by frame on a real stage and checks when
 * their callbacks run, what removes them, which values they leave on a node and how they treat bad
 * input. Tests mostly share one rhythm: set the frame interval, put a node in the running scene,
 * start actions on it, zero the frame clock, step the stage and compare the noted frames or node
 * properties. Time moves only when a test steps the stage, so expected frames are exact numbers
 * rather than tolerances. Log lines and object counts are compared with a mark taken earlier in
 * the same test, so what came before does not matter.
 */
#include "engine/core/action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// A running scene, frames of the animation interval, and a journal of the frames callbacks ran
// in, counted from the first frame after the test set its actions up.
class ActionTest : public ::testing::Test {
protected:
    // The step after startWith comes before any test body, so nodes added by a test join a scene
    // that is already being stepped.
    void SetUp() override {
        scene = Scene::create();
        stage->startWith(scene);
        stage->step();
    }

    // Without a parent the node goes under the scene. The pointer returned is borrowed: the parent
    // keeps the node alive, so it must not be used once the node is detached and nobody else holds
    // it.
    Node* addNode(Node* parent = nullptr) {
        Node* n = Node::create();
        (parent ? parent : scene)->addChild(n);
        return n;
    }

    // Frames are counted from 1, the next one: actions started now get that frame's whole time
    // as their first step, so an action due after d seconds runs in frame ceil(d / interval).
    void startClock() { first = stage->getFrameCount(); }
    // Reads 1 inside the first step after startClock, since the stage has already counted that
    // frame when the callbacks run.
    long frameNow() const { return long(stage->getFrameCount() - first); }

    // A callback that notes the frame it ran in.
    Call* mark(std::vector<long>* into = nullptr) {
        // The callback keeps this bare pointer, so a list passed in must outlive the action; the
        // default is the fixture's own list.
        auto* list = into ? into : &marks;
        return Call::create([this, list] { list->push_back(frameNow()); });
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) stage->step();
    }

    // `from` is a trace size read earlier; only log lines added after it count.
    size_t logsSince(size_t from) const { return Trace::get().count("log", {}, from); }

    // Declared before `stage` because members are initialised in order: the runtime must exist
    // when Stage::instance() is first asked for.
    Runtime rt{quiet()};
    Stage* stage = Stage::instance();
    Scene* scene = nullptr;
    unsigned long first = 0;
    std::vector<long> marks;
};

// --- Timing ----------------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    // Seconds per delay; `frame` below is the frame interval in seconds, not a frame number.
    double delay;
    int calls;
    double frame;
};

// The k-th call of a chain of delays runs on the first frame at or after k delays.
TEST_F(ActionTest, LongDelayChainsKeepExactTime) {
    // The pairs mix delays that are whole frames (0.1 s at 30 fps is 3) with ones that are not
    // (0.05 s at 24 fps is 1.2), so both rounding drift and lost overshoot would add up over
    // hundreds of calls.
    const ChainCase cases[] = {
        {"600 x 0.1 s at 30 fps", 0.1, 600, 1.0 / 30},     {"600 x 0.1 s at 60 fps", 0.1, 600, 1.0 / 60},
        {"300 x 1/3 s at 30 fps", 1.0 / 3, 300, 1.0 / 30}, {"400 x 0.05 s at 24 fps", 0.05, 400, 1.0 / 24},
        {"200 x 0.7 s at 30 fps", 0.7, 200, 1.0 / 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage->setFrameInterval(c.frame);
        std::vector<FiniteAction*> steps;
        for (int k = 0; k < c.calls; ++k) {
            steps.push_back(Wait::create(c.delay));
            steps.push_back(mark());
        }
        double lastAt = 0;
        // An instant step after the last mark, so it reads the game time of the same frame.
        steps.push_back(Call::create([&] { lastAt = stage->getGameTime(); }));
        marks.clear();
        addNode()->runAction(Sequence::create(steps));
        startClock();
        double start = stage->getGameTime();
        // Counts each due time from the start of the chain, not from the call before. At 24 fps
        // with 0.05 s delays, k = 1, 2, 5 give 1.2, 2.4 and 6 frames, so frames 2, 3 and 6. The
        // 1e-6 keeps a product that lands a hair above a whole number from being rounded up a
        // frame.
        auto due = [&](int k) { return std::lround(std::ceil(k * c.delay / c.frame - 1e-6)); };
        // Five frames more than needed, so that a surplus call would show in the size check.
        frames(int(due(c.calls)) + 5);

        ASSERT_EQ(marks.size(), size_t(c.calls));
        // An assertion, not an expectation: one early slip would otherwise repeat itself for every
        // later call.
        for (int k = 1; k <= c.calls; ++k) ASSERT_EQ(marks[k - 1], due(k)) << "call " << k;
        EXPECT_NEAR(lastAt - start, c.calls * c.delay, c.frame);
    }
}

// One action shape with the frames its callbacks must run in. The action is built by a function
// because each case needs a fresh one for its own node.
struct ShapeCase {
    const char* name;
    // Builds the action from `m` (a callback noting its frame) for the node it runs on.
    std::function<Action*(Node*, std::function<Call*()>)> build;
    int frames;
    // One entry for each callback run, in order; several callbacks in one frame repeat its number.
    std::vector<long> expected;
};

TEST_F(ActionTest, SequencesRunStepsInTheRightFrame) {
    using M = std::function<Call*()>;
    // Makes a new Wait on each call, as each step of a sequence has to be an action of its own.
    auto d = [](double s) { return Wait::create(s); };
    // All cases run at 30 fps, so 0.1 s is 3 frames and 0.05 s is 1.5. Three waits of 0.05 s end
    // at 1.5, 3 and 4.5 frames, giving 2, 3 and 5; were the overshoot dropped at each step, they
    // would give 2, 4 and 6.
    const std::vector<ShapeCase> cases = {
        {"instants run in the frame the action starts",
         [](Node*, M m) { return Sequence::create(m(), m(), m()); },
         2,
         {1, 1, 1}},
        {"instants after a delay run in the frame it ends",
         [&](Node*, M m) { return Sequence::create(d(0.1), m(), m()); },
         5,
         {3, 3}},
        {"a zero delay yields exactly one frame",
         [&](Node*, M m) { return Sequence::create(m(), d(0), m(), d(0), d(0), m()); },
         5,
         {1, 2, 4}},
        {"a zero delay ending a nested sequence yields the outer one",
         [&](Node*, M m) { return Sequence::create(Sequence::create(m(), d(0)), m()); },
         3,
         {1, 2}},
        {"overshoot carries into the next step",
         [&](Node*, M m) { return Sequence::create(d(0.05), m(), d(0.05), m(), d(0.05), m()); },
         6,
         {2, 3, 5}},
        {"nested sequences keep the outer clock",
         [&](Node*, M m) {
             // The marks fall due at 0.05, 0.15 and 0.2 s, which is 1.5, 4.5 and 6 frames: the
             // leftover time has to pass through both the start and the end of the inner
             // sequences.
             return Sequence::create(Sequence::create(d(0.05), m()),
                                     Sequence::create(d(0.05), Sequence::create(d(0.05), m()), d(0.05)), m());
         },
         8,
         {2, 5, 6}},
        {"repeat runs its action exactly n times",
         [&](Node*, M m) { return Sequence::create(Repeat::create(Sequence::create(d(0.05), m()), 4), m()); },
         10,
         {2, 3, 5, 6, 6}},
        {"repeat of instants runs them all at once",
         [&](Node*, M m) { return Sequence::create(Repeat::create(m(), 3), m()); },
         2,
         {1, 1, 1, 1}},
        {"repeat over a yielding round takes a frame a round",
         [&](Node*, M m) { return Repeat::create(Sequence::create(m(), d(0)), 3); },
         5,
         {1, 2, 3}},
        {"repeat forever carries each round's overshoot",
         [&](Node*, M m) { return Forever::create(Sequence::create(d(0.05), m())); },
         13,
         {2, 3, 5, 6, 8, 9, 11, 12}},
        {"repeat forever of an instant round runs once a frame",
         [&](Node*, M m) { return Forever::create(Sequence::create(m())); },
         3,
         {1, 2, 3}},
        {"spawn ends with its longest action; shorter ones end on time",
         [&](Node*, M m) {
             // The 0.05 s wait ends first and marks nothing; the mark after the spawn has to wait
             // for the 0.2 s branch, so frame 6 appears twice.
             return Sequence::create(
                 Spawn::create(Sequence::create(d(0.1), m()), Sequence::create(d(0.2), m()), d(0.05)), m());
         },
         8,
         {3, 6, 6}},
        {"actions started from callbacks start in that frame; their delays count from then",
         [&](Node* n, M m) {
             // The outer wait ends in frame 3, where the inner sequence and the action it starts
             // both mark. The zero wait gives up the rest of that frame but uses no time, so frame
             // 4 marks and its whole step also counts for the last 0.1 s, which ends in frame 6.
             return Sequence::create(
                 d(0.1), Call::create([n, m] {
                     // `n` and `m` are captured by copy because this runs long after the build
                     // function, whose parameters they are, has returned.
                     n->runAction(Sequence::create(m(), Call::create([n, m] { n->runAction(m()); }),
                                                   Wait::create(0), m(), Wait::create(0.1), m()));
                 }));
         },
         10,
         {3, 3, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage->setFrameInterval(1.0 / 30);
        marks.clear();
        Node* n = addNode();
        n->runAction(c.build(n, [this] { return mark(); }));
        // No step lies between starting the action and this, so the next frame is frame 1 for
        // both.
        startClock();
        frames(c.frames);
        EXPECT_EQ(marks, c.expected);
        // Detaching with cleanup also ends the endless cases, which would otherwise go on marking
        // into the next case's list.
        n->detachFromParent(true);
    }
}

// Actions of a node that is not running wait; time starts when it enters and stops when it leaves.
TEST_F(ActionTest, PausedUntilTheNodeRuns) {
    // Holds the node while it is outside the scene; without it the node would be freed before it
    // enters, and again when it is detached below.
    RefPtr<Node> n = Node::create();
    n->runAction(Sequence::create(Wait::create(0.1), mark(), Wait::create(0.1), mark()));
    frames(10);
    EXPECT_TRUE(marks.empty());
    // The waiting action is already counted, though it has not had a step.
    EXPECT_EQ(n->runningActionCount(), 1u);

    scene->addChild(n.get());
    startClock();
    frames(4);
    EXPECT_EQ(marks, (std::vector<long>{3}));

    n->detachFromParent(false);  // leaves without cleanup: paused, kept
    frames(20);
    EXPECT_EQ(marks.size(), 1u);
    scene->addChild(n.get());
    frames(3);  // the remaining 0.1 s: three frames
    // Frame 4 had spent a third of the second wait. Frames 5 to 24 pass while the node is out, so
    // the other two thirds end in frame 26, and the third frame stepped is one to spare.
    EXPECT_EQ(marks, (std::vector<long>{3, 26}));
    EXPECT_EQ(n->runningActionCount(), 0u);
}

// --- Removal -----------------------------------------------------------------------------------

// Counts stop() calls; runs for a long time.
class StopProbe : public TimedAction {
public:
    // `stops` must outlive the action. The 100 s length lies far beyond the frames a test steps,
    // so any stop counted comes from a removal and not from the action running out.
    static StopProbe* create(int* stops) {
        auto* p = new StopProbe;
        p->duration_ = 100;
        p->stops_ = stops;
        p->releaseLater();
        return p;
    }
    void stop() override {
        ++*stops_;
        // The base class still has to do its own part of stopping.
        TimedAction::stop();
    }

private:
    int* stops_ = nullptr;
};

struct RemovalCase {
    const char* name;
    // What the first callback of action X does (X = delay, effect, mark "x").
    std::function<void(Node*, Action* x)> effect;
    // When set, `effect` is null and must not be called.
    bool useRemoveSelf;  // the effect is a Detach step instead
    // True when only X is removed, so that Y and the probe keep running.
    bool otherActionsGoOn;
    bool nodeRemoved;
};

// A node runs X = (0.1 s, effect, mark), then Y = (0.1 s, mark) and a long probe. Whatever the
// effect removes never runs another step, in that frame or later, and is stopped once.
TEST_F(ActionTest, RemovalFromInsideACallback) {
    const std::vector<RemovalCase> cases = {
        {"stopAllActions", [](Node* n, Action*) { n->stopAllActions(); }, false, false, false},
        {"stopAction of its own action", [](Node* n, Action* x) { n->stopAction(x); }, false, true, false},
        {"detachFromParent (cleanup)", [](Node* n, Action*) { n->detachFromParent(true); }, false, false, true},
        {"a Detach step", nullptr, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        marks.clear();
        // Y's marks go to a list of their own, to tell its steps from the ones of X that must not
        // run.
        std::vector<long> ys;
        int stops = 0;
        long nodesBefore = Node::liveNodes();
        Node* n = addNode();
        Action* x = nullptr;
        // The callback takes `x` by reference, as it is still null here; runAction fills it in
        // before the first step can run. The cast gives both branches of the conditional one type.
        FiniteAction* effect = c.useRemoveSelf ? static_cast<FiniteAction*>(Detach::create())
                                               : Call::create([&c, n, &x] { c.effect(n, x); });
        // All three actions sit on one node, and X and Y fall due in the same frame 3. X was
        // started first, so its effect has to cancel a step of Y that is already due.
        x = n->runAction(Sequence::create(Wait::create(0.1), effect, mark()));
        n->runAction(Sequence::create(Wait::create(0.1), mark(&ys)));
        n->runAction(StopProbe::create(&stops));
        startClock();
        frames(10);

        EXPECT_TRUE(marks.empty());
        EXPECT_EQ(ys, c.otherActionsGoOn ? std::vector<long>{3} : std::vector<long>{});
        EXPECT_EQ(stops, c.otherActionsGoOn ? 0 : 1);
        // A node detached by the effect must be freed as well, since the scene was its only
        // holder.
        EXPECT_EQ(Node::liveNodes(), nodesBefore + (c.nodeRemoved ? 0 : 1));
        if (!c.nodeRemoved) {
            EXPECT_EQ(n->runningActionCount(), c.otherActionsGoOn ? 1u : 0u);  // the probe
            n->detachFromParent(true);
            // Still one in every case: the cleanup stops a probe that was running and does not
            // stop one again that the effect had stopped already.
            EXPECT_EQ(stops, 1);
        }
        EXPECT_EQ(Node::liveNodes(), nodesBefore);
        // Removed actions must leave the runner too, not merely stay idle in it.
        EXPECT_EQ(stage->actionRunner()->totalActions(), 0u);
    }
}

// One callback removes other nodes whose steps are due in the same frame: they never run.
TEST_F(ActionTest, CallbackRemovingOtherNodesStopsTheirSteps) {
    Node* parent = addNode();
    Node* a = addNode(parent);
    Node* b = addNode(parent);
    Node* c = addNode();
    // Detaching the parent removes the very node whose callback is running, along with its
    // sibling. All three may be gone afterwards, so the rest of the test looks only at `c`, which
    // the scene still holds.
    a->runAction(Sequence::create(Wait::create(0.1), Call::create([parent, c] {
                                      parent->detachFromParent(true);  // takes b with it
                                      c->stopAllActions();
                                      c->runAction(Call::create([c] { c->setTag(7); }));
                                  }),
                                  mark()));
    b->runAction(Sequence::create(Wait::create(0.1), mark()));
    c->runAction(Sequence::create(Wait::create(0.1), mark()));
    startClock();
    frames(3);  // the callback runs in frame 3
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(c->getTag(), 7);  // started from the callback: runs in that frame
    // One more frame shows that the cancelled steps are gone and not just late.
    frames(1);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(stage->actionRunner()->totalActions(), 0u);
}

// The manager does not keep a node alive: a node nobody holds is freed with its actions, whether
// it never ran or left the scene without cleanup.
TEST_F(ActionTest, ActionsDoNotKeepTheirNodeAlive) {
    // Nodes and all counted objects are compared separately, so an action left behind shows even
    // when its node was freed.
    long nodesBefore = Node::liveNodes(), objectsBefore = Ref::liveObjects();
    // The zero wait makes each round last one frame, so a living node in the scene marks once a
    // frame.
    auto forever = [this] { return Forever::create(Sequence::create(mark(), Wait::create(0))); };
    Node::create()->runAction(forever());
    Node* left = addNode();
    left->runAction(forever());
    startClock();
    frames(2);
    left->detachFromParent(false);
    frames(2);
    // Only the node in the scene marked, in its two frames there; the one that was never added
    // marked nothing.
    EXPECT_EQ(marks, (std::vector<long>{1, 2}));
    EXPECT_EQ(Node::liveNodes(), nodesBefore);
    EXPECT_EQ(Ref::liveObjects(), objectsBefore);
    EXPECT_EQ(stage->actionRunner()->totalActions(), 0u);
}

// --- Values ------------------------------------------------------------------------------------

TEST_F(ActionTest, EasingsStartAtZeroAndEndAtOne) {
    struct EaseCase {
        const char* name;
        EasedAction* ease;
        // The expected value halfway: 0.5 for curves symmetric about their middle, 0.5 cubed for
        // the cubic one.
        double half;
        bool symmetric;
    };
    auto d = [] { return Wait::create(1); };
    // These actions are not run on a node; ease() is called directly with the elapsed share of the
    // time.
    const EaseCase cases[] = {
        {"bounce in-out", BounceInOut::create(d()), 0.5, true},
        {"exponential in-out", ExpoInOut::create(d()), 0.5, true},
        {"cubic in", CubicIn::create(d()), 0.125, false},
        {"elastic in-out", ElasticInOut::create(d()), 0.5, true},
        {"elastic in-out, period 0.45", ElasticInOut::create(d(), 0.45), 0.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends are compared exactly. An exponential only approaches 0 and 1 by its formula,
        // and any remainder would leave the eased action short of its end value.
        EXPECT_EQ(c.ease->ease(0), 0.0);
        EXPECT_EQ(c.ease->ease(1), 1.0);
        EXPECT_NEAR(c.ease->ease(0.5), c.half, 1e-9);
        // All below one half, so that t and 1 - t lie on opposite sides of the middle.
        for (double t : {0.1, 0.2, 0.37, 0.45}) {
            if (c.symmetric) {
                EXPECT_NEAR(c.ease->ease(t) + c.ease->ease(1 - t), 1.0, 1e-9) << t;
            }
            EXPECT_LT(c.ease->ease(t), c.ease->ease(1 - t)) << t;  // below the line early, above it late
        }
    }
    EXPECT_NEAR(CubicIn::create(d())->ease(0.3), 0.027, 1e-12);
}

TEST_F(ActionTest, PropertyActionsReachTheirEndValues) {
    struct ValueCase {
        const char* name;
        std::function<void(Node*)> before;
        std::function<FiniteAction*()> make;
        // `halfway` may be null where a case has no midpoint to check.
        std::function<void(Node*)> halfway, end;
    };
    // End values are compared without tolerance, since an action must land on its target and not
    // on a rounded sum. A RotateTo from 350 to 10 passes 360, so its midpoint is compared modulo a
    // full turn, while RotateBy keeps the plain sum: 30 - 400 = -370.
    const std::vector<ValueCase> cases = {
        {"MoveTo", [](Node* n) { n->setPosition(0.1f, 10); },
         [] {
             return MoveTo::create(0.5, {0.3f, -20});
         },
         [](Node* n) {
             // Halfway from 0.1 to 0.3 is 0.2, and from 10 to -20 is -5.
             EXPECT_NEAR(n->getPositionX(), 0.2f, 1e-6);
             EXPECT_NEAR(n->getPositionY(), -5, 1e-4);
         },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.3f, -20)); }},
        {"MoveBy", [](Node* n) { n->setPosition(5, 5); },
         [] {
             return MoveBy::create(0.5, {10, -4});
         },
         [](Node* n) { EXPECT_NEAR(n->getPositionX(), 10, 1e-4); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(15, 1)); }},
        {"ScaleTo", [](Node* n) { n->setScale(2); }, [] { return ScaleTo::create(0.5, 0.3f, 1.1f); },
         [](Node* n) { EXPECT_NEAR(n->getScaleX(), 1.15f, 1e-5); },
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 0.3f);
             EXPECT_EQ(n->getScaleY(), 1.1f);
         }},
        {"ScaleBy", [](Node* n) { n->setScale(2, 3); }, [] { return ScaleBy::create(0.5, 1.5f); }, nullptr,
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 3.0f);
             EXPECT_EQ(n->getScaleY(), 4.5f);
         }},
        {"RotateTo turns the short way", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(0.5, 10); },
         [](Node* n) { EXPECT_NEAR(std::remainder(n->getRotation(), 360.0), 0, 1e-3); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 10.0f); }},
        {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(0.5, -400); },
         [](Node* n) { EXPECT_NEAR(n->getRotation(), -170, 1e-3); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), -370.0f); }},
        {"FadeTo", [](Node* n) { n->setOpacity(200); }, [] { return FadeTo::create(0.5, 100); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 150); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"FadeOut", [](Node* n) { n->setOpacity(255); }, [] { return FadeOut::create(0.5); }, nullptr,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.5); }, nullptr,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"Hide then Show", [](Node*) {},
         [] { return Sequence::create(Hide::create(), Wait::create(0.5), Show::create()); },
         [](Node* n) { EXPECT_FALSE(n->isVisible()); }, [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"elastic MoveTo overshoots and lands", [](Node* n) { n->setPosition(0, 0); },
         [] {
             return ElasticInOut::create(MoveTo::create(0.5, {0.7f, 100}));
         },
         nullptr, [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.7f, 100)); }},
        {"bounce ScaleTo lands", [](Node* n) { n->setScale(1); },
         [] { return BounceInOut::create(ScaleTo::create(0.5, 0.1f)); }, nullptr,
         [](Node* n) { EXPECT_EQ(n->getScale(), 0.1f); }},
        {"exponential FadeTo lands", [](Node* n) { n->setOpacity(255); },
         [] { return ExpoInOut::create(FadeTo::create(0.5, 3)); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 129); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 3); }},
    };
    // A 0.5 s action is then exactly ten frames, with its midpoint after the fifth.
    stage->setFrameInterval(1.0 / 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        // The start values must be in place before the action starts, as the relative actions
        // build on them.
        c.before(n);
        n->runAction(c.make());
        frames(5);  // 0.25 s
        // Calling an empty std::function would throw.
        if (c.halfway) c.halfway(n);
        frames(5);
        c.end(n);
        // The action has to be gone in the frame it ends, as there is no spare frame before this
        // check.
        EXPECT_EQ(n->runningActionCount(), 0u);
        n->detachFromParent(true);
    }
}

// A progress bar stand-in: a node with a percentage.
class FakeBar : public Node, public RevealTarget {
public:
    static FakeBar* create() {
        auto* b = new FakeBar;
        b->releaseLater();
        return b;
    }
    void setPercent(float p) override { pct = p; }
    float percent() const override { return pct; }
    // The first progress check relies on this start value: halfway from 20 to 80 is 50.
    float pct = 20;
};

TEST_F(ActionTest, ProgressActionsDriveAPercentage) {
    stage->setFrameInterval(1.0 / 20);
    FakeBar* bar = FakeBar::create();
    scene->addChild(bar);
    bar->runAction(RevealTo::create(0.5, 80));
    frames(5);
    EXPECT_NEAR(bar->pct, 50, 1e-4);  // from the current 20 towards 80
    frames(5);
    EXPECT_EQ(bar->pct, 80);
    bar->runAction(RevealFromTo::create(0.5, 100, 0));
    frames(5);
    EXPECT_NEAR(bar->pct, 50, 1e-4);  // from 100, not the current 80
    frames(5);
    EXPECT_EQ(bar->pct, 0);

    // A node without a percentage: logged once, however often the action starts.
    size_t mark = Trace::get().size();
    Node* plain = addNode();
    // Each round is two frames long, so the action starts about ten times in the 20 frames below.
    plain->runAction(Forever::create(RevealTo::create(0.1, 50)));
    frames(20);
    auto lines = Trace::get().find("log", {}, mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0]->field("text").find("no percentage"), std::string::npos);
}

// A callback that starts itself again runs a bounded number of rounds in a frame, with a log line;
// the frame ends and the next goes on the same way.
TEST_F(ActionTest, ACallbackStartingItselfAgainDoesNotHoldUpTheFrame) {
    Node* n = addNode();
    int runs = 0;
    // A std::function and not a plain lambda, because the body has to name itself.
    std::function<void()> again = [&] {
        ++runs;
        // An action started from a callback runs in the same frame, so nothing but the runner's
        // own bound ends this chain.
        n->runAction(Call::create(again));
    };
    n->runAction(Call::create(again));
    size_t from = Trace::get().size();
    frames(1);
    const int inOneFrame = runs;
    EXPECT_GT(inOneFrame, 1);
    frames(1);
    // The action left over from the first frame goes on in the second and meets the same bound,
    // with one log line for each frame.
    EXPECT_EQ(runs, 2 * inOneFrame);
    EXPECT_EQ(logsSince(from), 2u);
    // The pending action still refers to `runs` and `again`, so it has to go before they leave
    // scope.
    n->detachFromParent(true);
}

// Bad values are logged and replaced by something harmless; the frame goes on.
TEST_F(ActionTest, BadInputIsLoggedAndHarmless) {
    size_t from = Trace::get().size();
    Node* n = addNode();
    // A braced list, so that a null step can stand among the others. The steps around it must
    // still run: a bad duration counts as none, and the move still covers its full offset of 5.
    n->runAction(Sequence::create({Wait::create(-1), nullptr, MoveBy::create(std::nan(""), {5, 0}), mark()}));
    n->runAction(Forever::create(nullptr));
    n->runAction(ElasticInOut::create(nullptr, -2));
    Action* once = n->runAction(Repeat::create(nullptr, 2));
    n->runAction(once);  // already running
    // Hands the runner a negative time step directly, which stepping the stage would not do.
    stage->actionRunner()->update(-1);
    startClock();
    frames(2);
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_EQ(n->getPosition(), Vec2(5, 0));
    // One line for each bad input: the negative wait, the null step, the NaN duration, three null
    // inner actions, the negative period, the action started twice and the negative time step.
    EXPECT_EQ(logsSince(from), 9u);
}

}  // namespace
