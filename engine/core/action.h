#pragma once
// Actions: timed changes run on a node by the action runner.
//
// Timing is exact: an interval action accumulates the real elapsed game time (double precision),
// and a sequence starts each step at the sum of the durations before it, so a long chain of delays
// does not drift. Instant steps of a sequence run in the same frame as the step before them; a
// delay of 0 s makes the sequence yield to the next frame. An action started from a callback during
// the runner's update runs in that frame too, so what it does at once is not a frame late.
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    virtual void startOn(Node* target);
    virtual void stop();
    // Advances by dt seconds of game time.
    virtual void step(double dt) = 0;
    // Sets the state at normalised time t (0..1).
    virtual void update(double t) { (void)t; }
    virtual bool isOver() const = 0;
    Node* getTarget() const { return target_; }

protected:
    Node* target_ = nullptr;
};

class FiniteAction : public Action {
public:
    double getDuration() const { return duration_; }

protected:
    double duration_ = 0;
};

class InstantAction : public FiniteAction {
public:
    void step(double dt) override;
    bool isOver() const override { return done_; }
    void startOn(Node* target) override;

protected:
    bool done_ = false;
};

class TimedAction : public FiniteAction {
public:
    void startOn(Node* target) override;
    void step(double dt) override;
    bool isOver() const override;
    // Game time since the start; past the duration when the last frame overshot it.
    double getElapsed() const { return elapsed_; }

protected:
    // Normalised time for update(): 1 once the duration is reached (within float noise).
    double progress() const;
    double elapsed_ = 0;
};

// A step of a composite action, driven from the composite's own clock. `given` is the time handed
// to it since it started, so each advance hands over exactly the difference and overshoot carries.
struct ActionChild {
    RefPtr<FiniteAction> action;
    double start = 0;     // when it starts on the composite's clock (sequence steps)
    bool yields = false;  // a 0 s delay: the sequence goes on in the next frame
    double given = 0;
    bool running = false;

    void begin(Node* target);
    // Advances to `local` seconds after its start. True when it finished (it is then stopped); false
    // while it runs or when it was stopped from inside (its composite was removed by a callback).
    bool advanceTo(double local);
    void end();  // stops it if it runs
};

// --- Composition -----------------------------------------------------------------------------
class Wait : public TimedAction {
public:
    static Wait* create(double d);
};

class Sequence : public TimedAction {
public:
    static Sequence* create(std::initializer_list<FiniteAction*> steps);
    static Sequence* create(const std::vector<FiniteAction*>& steps);
    template <class... A>
    static Sequence* create(FiniteAction* first, A*... rest) {
        return create({first, static_cast<FiniteAction*>(rest)...});
    }
    void startOn(Node* target) override;
    void step(double dt) override;
    void update(double t) override;
    bool isOver() const override;
    void stop() override;

private:
    void advanceTo(double t);
    std::vector<ActionChild> steps_;
    size_t current_ = 0;
    bool yielded_ = false;
};

class Spawn : public TimedAction {
public:
    static Spawn* create(std::initializer_list<FiniteAction*> actions);
    template <class... A>
    static Spawn* create(FiniteAction* first, A*... rest) {
        return create({first, static_cast<FiniteAction*>(rest)...});
    }
    void startOn(Node* target) override;
    void update(double t) override;
    bool isOver() const override;
    void stop() override;

private:
    std::vector<ActionChild> actions_;
};

class Repeat : public TimedAction {
public:
    static Repeat* create(FiniteAction* action, unsigned times);
    void startOn(Node* target) override;
    void update(double t) override;
    bool isOver() const override;
    void stop() override;

private:
    ActionChild inner_;
    unsigned times_ = 1, done_ = 0;
};

// Never ends by itself; the overshoot of one round carries into the next.
class Forever : public Action {
public:
    static Forever* create(TimedAction* action);
    void startOn(Node* target) override;
    void step(double dt) override;
    bool isOver() const override { return false; }
    void stop() override;

private:
    ActionChild inner_;
    double roundTime_ = 0;  // time since the current round started
};

// --- Instants --------------------------------------------------------------------------------
// Runs the function; never runs when its node is gone (the action dies with the node).
class Call : public InstantAction {
public:
    static Call* create(std::function<void()> fn);
    void update(double t) override;

private:
    std::function<void()> fn_;
};

class Show : public InstantAction {
public:
    static Show* create();
    void update(double t) override;
};

class Hide : public InstantAction {
public:
    static Hide* create();
    void update(double t) override;
};

// Removes its node from the parent (with cleanup).
class Detach : public InstantAction {
public:
    static Detach* create();
    void update(double t) override;
};

// --- Intervals on node properties -------------------------------------------------------------
class MoveTo : public TimedAction {
public:
    static MoveTo* create(double d, Vec2 to);
    void startOn(Node* target) override;
    void update(double t) override;

protected:
    Vec2 arg_, start_, end_;
    bool relative_ = false;
};

class MoveBy : public MoveTo {
public:
    static MoveBy* create(double d, Vec2 by);
};

class ScaleTo : public TimedAction {
public:
    static ScaleTo* create(double d, float s);
    static ScaleTo* create(double d, float sx, float sy);
    void startOn(Node* target) override;
    void update(double t) override;

protected:
    float argX_ = 1, argY_ = 1, startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
    bool relative_ = false;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(double d, float s);
    static ScaleBy* create(double d, float sx, float sy);
};

class RotateTo : public TimedAction {
public:
    static RotateTo* create(double d, float deg);
    void startOn(Node* target) override;
    void update(double t) override;

protected:
    float arg_ = 0, start_ = 0, delta_ = 0, end_ = 0;
    bool relative_ = false;
};

class RotateBy : public RotateTo {
public:
    static RotateBy* create(double d, float deg);
};

class FadeTo : public TimedAction {
public:
    static FadeTo* create(double d, uint8_t opacity);
    void startOn(Node* target) override;
    void update(double t) override;

protected:
    uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(double d);
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(double d);
};

// Anything with a percentage (the progress-bar timer) can be driven by the progress actions.
class RevealTarget {
public:
    virtual ~RevealTarget() = default;
    virtual void setPercent(float pct) = 0;
    virtual float percent() const = 0;
};

class RevealFromTo : public TimedAction {
public:
    static RevealFromTo* create(double d, float from, float to);
    void startOn(Node* target) override;
    void update(double t) override;

protected:
    float from_ = 0, to_ = 100, start_ = 0;
    bool fromCurrent_ = false;
    bool warned_ = false;
    RevealTarget* progress_ = nullptr;
};

class RevealTo : public RevealFromTo {
public:
    static RevealTo* create(double d, float to);
};

// --- Easing -----------------------------------------------------------------------------------
class EasedAction : public TimedAction {
public:
    void startOn(Node* target) override;
    void update(double t) override;
    void stop() override;
    // The eased time: exactly 0 at 0 and 1 at 1, the curve in between.
    double ease(double t) const;

protected:
    virtual double curve(double t) const = 0;
    void setInner(TimedAction* inner);
    RefPtr<TimedAction> inner_;
};

class BounceInOut : public EasedAction {
public:
    static BounceInOut* create(TimedAction* inner);

protected:
    double curve(double t) const override;
};

class ExpoInOut : public EasedAction {
public:
    static ExpoInOut* create(TimedAction* inner);

protected:
    double curve(double t) const override;
};

class CubicIn : public EasedAction {
public:
    static CubicIn* create(TimedAction* inner);

protected:
    double curve(double t) const override;
};

class ElasticInOut : public EasedAction {
public:
    static ElasticInOut* create(TimedAction* inner, double period = 0.3);

protected:
    double curve(double t) const override;

private:
    double period_ = 0.3;
};

// --- The action runner ------------------------------------------------------------------------
// Holds every running action by target. Actions of a node that is not running are paused: their
// time starts when the node enters. Owned by the stage.
class ActionRunner {
public:
    ActionRunner();
    ~ActionRunner();
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void stopAllFor(Node* target);
    size_t countFor(const Node* target) const;
    // The running actions of the target that end by themselves (all but the repeat-forever ones).
    size_t countEndingFor(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(double dt);
    // The stage's game time (actions started between frames count from it).
    double gameTime() const;
    size_t totalActions() const;

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void stepRound(double dt, double now);
    void compact();
    // Rounds of actions started by callbacks within one update before the rest wait a frame.
    static constexpr int kStartRounds = 64;
    // Entries in the order their targets got a first action; removals during an update only empty
    // slots, which the end of the update sweeps.
    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> index_;
    bool updating_ = false;
    bool dirty_ = false;
    int round_ = 0;         // of the update running
    bool started_ = false;  // an action was started (or resumed) during this round
};

}  // namespace engine
