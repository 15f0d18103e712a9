#include "engine/core/action.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"

namespace engine {

namespace {

// Sums of frame times and durations differ by float noise; a step that ends within this of its
// duration has ended, so the noise never costs a frame.
constexpr double kTimeEpsilon = 1e-7;

template <class T>
T* releasedLater(T* a) {
    a->releaseLater();
    return a;
}

double checkedDuration(double d, const char* what) {
    if (std::isfinite(d) && d >= 0) return d;
    log("%s: bad duration %g, using 0 s", what, d);
    return 0;
}

// Linear blend whose end value is exactly b.
float blend(float a, float b, double t) {
    return t == 1.0 ? b : float(a + (double(b) - a) * t);
}

// A missing inner action of a composite is an empty delay: the composite still runs and ends.
template <class T>
T* orEmpty(T* inner, const char* what) {
    if (inner) return inner;
    log("%s: no inner action, using an empty delay", what);
    return Wait::create(0);
}

}  // namespace

// --- Base classes ------------------------------------------------------------------------------

void Action::startOn(Node* target) {
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

void InstantAction::startOn(Node* target) {
    FiniteAction::startOn(target);
    done_ = false;
}

void InstantAction::step(double) {
    if (done_) return;
    done_ = true;
    update(1);
}

void TimedAction::startOn(Node* target) {
    FiniteAction::startOn(target);
    elapsed_ = 0;
}

double TimedAction::progress() const {
    if (elapsed_ >= duration_ - kTimeEpsilon) return 1;
    return std::max(0.0, elapsed_ / duration_);
}

void TimedAction::step(double dt) {
    elapsed_ += dt;
    update(progress());
}

bool TimedAction::isOver() const {
    return elapsed_ >= duration_ - kTimeEpsilon;
}

void ActionChild::begin(Node* target) {
    action->startOn(target);
    given = 0;
    running = true;
}

bool ActionChild::advanceTo(double local) {
    double dt = local - given;
    given = local;
    action->step(dt);
    if (!running || !action->isOver()) return false;
    end();
    return true;
}

void ActionChild::end() {
    if (!running) return;
    running = false;
    action->stop();
}

// --- Composition -------------------------------------------------------------------------------

Wait* Wait::create(double d) {
    auto* a = new Wait;
    a->duration_ = checkedDuration(d, "Wait");
    return releasedLater(a);
}

Sequence* Sequence::create(std::initializer_list<FiniteAction*> steps) {
    return create(std::vector<FiniteAction*>(steps));
}

Sequence* Sequence::create(const std::vector<FiniteAction*>& steps) {
    auto* s = new Sequence;
    for (FiniteAction* a : steps) {
        if (!a) {
            log("Sequence: step %zu is missing, skipped", s->steps_.size());
            continue;
        }
        ActionChild c;
        c.action = a;
        c.start = s->duration_;
        c.yields = a->getDuration() <= 0 && dynamic_cast<Wait*>(a);
        s->duration_ += a->getDuration();
        s->steps_.push_back(std::move(c));
    }
    return releasedLater(s);
}

void Sequence::startOn(Node* target) {
    TimedAction::startOn(target);
    current_ = 0;
    yielded_ = false;
}

void Sequence::step(double dt) {
    elapsed_ += dt;
    advanceTo(elapsed_);
}

void Sequence::update(double t) {
    advanceTo(t * duration_);
}

// Runs the steps due by time t of the sequence's clock. A step starts at its nominal start (the
// sum of the durations before it), so the overshoot of the step before carries into it.
void Sequence::advanceTo(double t) {
    yielded_ = false;
    while (current_ < steps_.size()) {
        ActionChild& c = steps_[current_];
        if (!c.running) c.begin(target_);
        bool finished = c.advanceTo(t - c.start);
        if (!finished) return;  // still running, or stopped by a callback
        ++current_;
        if (c.yields) {
            yielded_ = true;
            return;
        }
    }
}

bool Sequence::isOver() const {
    return current_ >= steps_.size() && !yielded_;
}

void Sequence::stop() {
    if (current_ < steps_.size()) steps_[current_].end();
    TimedAction::stop();
}

Spawn* Spawn::create(std::initializer_list<FiniteAction*> actions) {
    auto* s = new Spawn;
    for (FiniteAction* a : actions) {
        if (!a) {
            log("Spawn: action %zu is missing, skipped", s->actions_.size());
            continue;
        }
        ActionChild c;
        c.action = a;
        s->duration_ = std::max(s->duration_, a->getDuration());
        s->actions_.push_back(std::move(c));
    }
    return releasedLater(s);
}

void Spawn::startOn(Node* target) {
    TimedAction::startOn(target);
    for (auto& c : actions_) c.begin(target);
}

void Spawn::update(double t) {
    double now = t * duration_;
    for (auto& c : actions_)
        if (c.running) c.advanceTo(now);  // a callback stopping the spawn ends every child
}

bool Spawn::isOver() const {
    return std::none_of(actions_.begin(), actions_.end(), [](const ActionChild& c) { return c.running; });
}

void Spawn::stop() {
    for (auto& c : actions_) c.end();
    TimedAction::stop();
}

Repeat* Repeat::create(FiniteAction* action, unsigned times) {
    auto* r = new Repeat;
    r->inner_.action = orEmpty(action, "Repeat");
    r->times_ = times;
    r->duration_ = r->inner_.action->getDuration() * times;
    return releasedLater(r);
}

void Repeat::startOn(Node* target) {
    TimedAction::startOn(target);
    done_ = 0;
}

void Repeat::update(double t) {
    double now = t * duration_, round = inner_.action->getDuration();
    while (done_ < times_) {
        if (!inner_.running) inner_.begin(target_);
        if (!inner_.advanceTo(now - done_ * round)) return;
        ++done_;
    }
}

bool Repeat::isOver() const {
    return done_ >= times_;
}

void Repeat::stop() {
    inner_.end();
    TimedAction::stop();
}

Forever* Forever::create(TimedAction* action) {
    auto* r = new Forever;
    r->inner_.action = orEmpty<TimedAction>(action, "Forever");
    return releasedLater(r);
}

void Forever::startOn(Node* target) {
    Action::startOn(target);
    roundTime_ = 0;
}

void Forever::step(double dt) {
    double round = inner_.action->getDuration();
    roundTime_ += dt;
    for (bool begun = false;;) {
        if (!inner_.running) {
            if (begun && round < kTimeEpsilon) return;  // rounds of no length: one a frame
            inner_.begin(target_);
            begun = true;
        }
        if (!inner_.advanceTo(roundTime_)) return;
        roundTime_ = round < kTimeEpsilon ? 0 : roundTime_ - round;
    }
}

void Forever::stop() {
    inner_.end();
    Action::stop();
}

// --- Instants ----------------------------------------------------------------------------------

Call* Call::create(std::function<void()> fn) {
    auto* c = new Call;
    c->fn_ = std::move(fn);
    return releasedLater(c);
}

void Call::update(double) {
    if (fn_) fn_();
}

Show* Show::create() {
    return releasedLater(new Show);
}

void Show::update(double) {
    target_->setVisible(true);
}

Hide* Hide::create() {
    return releasedLater(new Hide);
}

void Hide::update(double) {
    target_->setVisible(false);
}

Detach* Detach::create() {
    return releasedLater(new Detach);
}

void Detach::update(double) {
    target_->detachFromParent(true);
}

// --- Intervals on node properties --------------------------------------------------------------

MoveTo* MoveTo::create(double d, Vec2 to) {
    auto* m = new MoveTo;
    m->duration_ = checkedDuration(d, "MoveTo");
    m->arg_ = to;
    return releasedLater(m);
}

MoveBy* MoveBy::create(double d, Vec2 by) {
    auto* m = new MoveBy;
    m->duration_ = checkedDuration(d, "MoveBy");
    m->arg_ = by;
    m->relative_ = true;
    return releasedLater(m);
}

void MoveTo::startOn(Node* target) {
    TimedAction::startOn(target);
    start_ = target->getPosition();
    end_ = relative_ ? start_ + arg_ : arg_;
}

void MoveTo::update(double t) {
    target_->setPosition(blend(start_.x, end_.x, t), blend(start_.y, end_.y, t));
}

ScaleTo* ScaleTo::create(double d, float s) {
    return create(d, s, s);
}

ScaleTo* ScaleTo::create(double d, float sx, float sy) {
    auto* a = new ScaleTo;
    a->duration_ = checkedDuration(d, "ScaleTo");
    a->argX_ = sx;
    a->argY_ = sy;
    return releasedLater(a);
}

ScaleBy* ScaleBy::create(double d, float s) {
    return create(d, s, s);
}

ScaleBy* ScaleBy::create(double d, float sx, float sy) {
    auto* a = new ScaleBy;
    a->duration_ = checkedDuration(d, "ScaleBy");
    a->argX_ = sx;
    a->argY_ = sy;
    a->relative_ = true;
    return releasedLater(a);
}

void ScaleTo::startOn(Node* target) {
    TimedAction::startOn(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    endX_ = relative_ ? startX_ * argX_ : argX_;
    endY_ = relative_ ? startY_ * argY_ : argY_;
}

void ScaleTo::update(double t) {
    target_->setScale(blend(startX_, endX_, t), blend(startY_, endY_, t));
}

RotateTo* RotateTo::create(double d, float deg) {
    auto* r = new RotateTo;
    r->duration_ = checkedDuration(d, "RotateTo");
    r->arg_ = deg;
    return releasedLater(r);
}

RotateBy* RotateBy::create(double d, float deg) {
    auto* r = new RotateBy;
    r->duration_ = checkedDuration(d, "RotateBy");
    r->arg_ = deg;
    r->relative_ = true;
    return releasedLater(r);
}

// RotateTo turns the short way and ends on the angle asked for (the same on screen, whole turns
// apart); RotateBy turns by the angle.
void RotateTo::startOn(Node* target) {
    TimedAction::startOn(target);
    start_ = target->getRotation();
    delta_ = relative_ ? arg_ : float(std::remainder(double(arg_) - start_, 360.0));
    end_ = relative_ ? start_ + arg_ : arg_;
}

void RotateTo::update(double t) {
    target_->setRotation(t == 1.0 ? end_ : float(start_ + double(delta_) * t));
}

FadeTo* FadeTo::create(double d, uint8_t opacity) {
    auto* f = new FadeTo;
    f->duration_ = checkedDuration(d, "FadeTo");
    f->to_ = opacity;
    return releasedLater(f);
}

FadeIn* FadeIn::create(double d) {
    auto* f = new FadeIn;
    f->duration_ = checkedDuration(d, "FadeIn");
    f->to_ = 255;
    return releasedLater(f);
}

FadeOut* FadeOut::create(double d) {
    auto* f = new FadeOut;
    f->duration_ = checkedDuration(d, "FadeOut");
    f->to_ = 0;
    return releasedLater(f);
}

void FadeTo::startOn(Node* target) {
    TimedAction::startOn(target);
    from_ = target->getOpacity();
}

void FadeTo::update(double t) {
    long o = std::lround(from_ + (double(to_) - from_) * t);
    target_->setOpacity(uint8_t(std::clamp(o, 0L, 255L)));
}

RevealFromTo* RevealFromTo::create(double d, float from, float to) {
    auto* p = new RevealFromTo;
    p->duration_ = checkedDuration(d, "RevealFromTo");
    p->from_ = from;
    p->to_ = to;
    return releasedLater(p);
}

RevealTo* RevealTo::create(double d, float to) {
    auto* p = new RevealTo;
    p->duration_ = checkedDuration(d, "RevealTo");
    p->to_ = to;
    p->fromCurrent_ = true;
    return releasedLater(p);
}

void RevealFromTo::startOn(Node* target) {
    TimedAction::startOn(target);
    progress_ = dynamic_cast<RevealTarget*>(target);
    if (!progress_) {
        if (!warned_)
            log("progress action on %s '%s', which has no percentage: ignored", target->kind(),
                target->getName().c_str());
        warned_ = true;
        return;
    }
    start_ = fromCurrent_ ? progress_->percent() : from_;
}

void RevealFromTo::update(double t) {
    if (progress_) progress_->setPercent(blend(start_, to_, t));
}

// --- Easing ------------------------------------------------------------------------------------

void EasedAction::setInner(TimedAction* inner) {
    inner_ = orEmpty(inner, "easing");
    duration_ = inner_->getDuration();
}

void EasedAction::startOn(Node* target) {
    TimedAction::startOn(target);
    inner_->startOn(target);
}

void EasedAction::update(double t) {
    inner_->update(ease(t));
}

void EasedAction::stop() {
    inner_->stop();
    TimedAction::stop();
}

double EasedAction::ease(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return curve(t);
}

BounceInOut* BounceInOut::create(TimedAction* inner) {
    auto* e = new BounceInOut;
    e->setInner(inner);
    return releasedLater(e);
}

double BounceInOut::curve(double t) const {
    // Four falling arcs, each lower than the one before, ending on 1.
    auto out = [](double u) {
        constexpr double k = 7.5625, w = 2.75;
        auto arc = [&](double centre, double top) { return k * (u - centre / w) * (u - centre / w) + top; };
        if (u < 1 / w) return arc(0, 0);
        if (u < 2 / w) return arc(1.5, 0.75);
        if (u < 2.5 / w) return arc(2.25, 0.9375);
        return arc(2.625, 0.984375);
    };
    return t < 0.5 ? (1 - out(1 - 2 * t)) / 2 : out(2 * t - 1) / 2 + 0.5;
}

ExpoInOut* ExpoInOut::create(TimedAction* inner) {
    auto* e = new ExpoInOut;
    e->setInner(inner);
    return releasedLater(e);
}

double ExpoInOut::curve(double t) const {
    t *= 2;
    return t < 1 ? std::pow(2.0, 10 * (t - 1)) / 2 : (2 - std::pow(2.0, -10 * (t - 1))) / 2;
}

CubicIn* CubicIn::create(TimedAction* inner) {
    auto* e = new CubicIn;
    e->setInner(inner);
    return releasedLater(e);
}

double CubicIn::curve(double t) const {
    return t * t * t;
}

ElasticInOut* ElasticInOut::create(TimedAction* inner, double period) {
    auto* e = new ElasticInOut;
    e->setInner(inner);
    if (std::isfinite(period) && period > 0)
        e->period_ = period;
    else
        log("ElasticInOut: bad period %g, using 0.3", period);
    return releasedLater(e);
}

double ElasticInOut::curve(double t) const {
    double s = period_ / 4, u = 2 * t - 1;
    double wave = std::sin((u - s) * 2 * std::numbers::pi / period_);
    return u < 0 ? -0.5 * std::pow(2.0, 10 * u) * wave : std::pow(2.0, -10 * u) * wave / 2 + 1;
}

// --- The action runner ------------------------------------------------------------------------

struct ActionRunner::Entry {
    struct Slot {
        RefPtr<Action> action;  // null once removed (swept at the end of the update)
        bool fresh = true;      // not stepped yet: its first step is the time since it started
        bool held = false;      // started during an update: it waits for the round after ...
        int round = 0;          // ... this one (0: the update's own steps)
        double since = 0;       // game time it started at (added, or its node entered)
    };
    Node* target = nullptr;  // never dereferenced: the node removes its actions before it dies
    std::vector<Slot> slots;
    bool paused = false;

    size_t live() const {
        return std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return bool(s.action); });
    }
};

ActionRunner::ActionRunner() = default;

double ActionRunner::gameTime() const {
    Stage* d = Stage::instance();
    return d ? d->getGameTime() : 0.0;
}

ActionRunner::~ActionRunner() {
    // Releasing an action can destroy a node (a callback's capture), whose destructor comes back
    // here: take everything out first.
    auto entries = std::move(entries_);
    index_.clear();
    for (auto& e : entries)
        for (auto& s : e->slots)
            if (s.action) s.action->stop();
}

ActionRunner::Entry* ActionRunner::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionRunner::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionRunner: addAction without %s, ignored", action ? "a target" : "an action");
        return;
    }
    if (action->getTarget()) {
        log("ActionRunner: the action is already running on %s '%s', ignored", action->getTarget()->kind(),
            action->getTarget()->getName().c_str());
        return;
    }
    RefPtr<Action> keep(action);
    Entry* e = find(target);
    if (!e) {
        entries_.push_back(std::make_unique<Entry>());
        e = entries_.back().get();
        e->target = target;
        e->paused = paused;
        index_[target] = e;
    }
    e->slots.push_back({keep, true, updating_, round_, gameTime()});
    dirty_ = dirty_ || updating_;
    started_ = started_ || updating_;
    action->startOn(target);
}

void ActionRunner::removeAction(Action* action) {
    Entry* e = action ? find(action->getTarget()) : nullptr;
    if (!e) return;
    for (auto& s : e->slots) {
        if (s.action.get() != action) continue;
        RefPtr<Action> gone = std::move(s.action);
        dirty_ = true;
        gone->stop();
        return;  // `gone` is released last: its destruction may come back here
    }
}

void ActionRunner::stopAllFor(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    // The emptied entry leaves the index at once (the node may die and its address come back for
    // another node); the sweep frees it.
    index_.erase(target);
    std::vector<RefPtr<Action>> gone;
    for (auto& s : e->slots)
        if (s.action) gone.push_back(std::move(s.action));
    dirty_ = true;
    for (auto& a : gone) a->stop();
}

size_t ActionRunner::countFor(const Node* target) const {
    const Entry* e = find(target);
    return e ? e->live() : 0;
}

size_t ActionRunner::countEndingFor(const Node* target) const {
    const Entry* e = find(target);
    if (!e) return 0;
    return std::count_if(e->slots.begin(), e->slots.end(), [](const Entry::Slot& s) {
        return s.action && !dynamic_cast<const Forever*>(s.action.get());
    });
}

size_t ActionRunner::totalActions() const {
    size_t n = 0;
    for (auto& e : entries_) n += e->live();
    return n;
}

void ActionRunner::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionRunner::resumeTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    e->paused = false;
    // Actions that never ran start now, when their node enters.
    for (auto& s : e->slots)
        if (s.fresh) s.since = gameTime();
    if (!updating_) return;
    // Resumed from a callback: actions that never ran start like new ones.
    for (auto& s : e->slots)
        if (s.fresh) {
            s.held = true;
            s.round = round_;
        }
    dirty_ = true;
    started_ = true;
}

void ActionRunner::update(double dt) {
    if (updating_) {
        log("ActionRunner: update called from inside an update, ignored");
        return;
    }
    if (!(dt >= 0) || !std::isfinite(dt)) {
        log("ActionRunner: bad frame time %g, using 0 s", dt);
        dt = 0;
    }
    updating_ = true;
    const double now = gameTime();
    round_ = 0;
    started_ = false;
    stepRound(dt, now);
    // Actions that this frame's callbacks started run in this frame too, after the others, so what
    // they do at once is not a frame late. They go in rounds: each round's callbacks may start more.
    while (started_) {
        if (round_ == kStartRounds) {
            log("ActionRunner: actions started in a chain of %d callbacks in one frame; the rest start next "
                "frame",
                kStartRounds);
            break;
        }
        ++round_;
        started_ = false;
        stepRound(dt, now);
    }
    if (dirty_) compact();
    updating_ = false;
}

// Round 0 steps the running actions; each later round, the actions started before it began.
void ActionRunner::stepRound(double dt, double now) {
    // Callbacks may add and remove actions and targets: entries and slots stay in place until the
    // sweep, and every slot is read again after a step.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        for (size_t j = 0; j < e->slots.size() && !e->paused; ++j) {
            auto& slot = e->slots[j];
            if (!slot.action || (round_ == 0 ? slot.held : !slot.held || slot.round >= round_)) continue;
            slot.held = false;
            RefPtr<Action> a = slot.action;
            // A new action's first step covers the time since it started: an action started
            // between frames gets the whole next frame, one started inside this frame gets 0.
            double step = slot.fresh ? std::max(0.0, now - slot.since) : dt;
            slot.fresh = false;
            a->step(step);
            auto& s = e->slots[j];
            if (s.action == a && a->isOver()) {
                s.action = RefPtr<Action>();
                dirty_ = true;
                a->stop();
            }
        }
    }
}

// Sweeps removed slots and empty entries (nothing left there to release) and lets held slots run
// from the next update on.
void ActionRunner::compact() {
    dirty_ = false;
    std::erase_if(entries_, [this](const std::unique_ptr<Entry>& e) {
        std::erase_if(e->slots, [](const Entry::Slot& s) { return !s.action; });
        for (auto& s : e->slots) s.held = false;
        if (!e->slots.empty()) return false;
        if (find(e->target) == e.get()) index_.erase(e->target);
        return true;
    });
}

}  // namespace engine
