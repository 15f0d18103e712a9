/*
 * Routes touches, keys and tilts to the listeners registered for them. A dispatch asks ordered for
 * a list of candidates, then tests each with deliverable just before its callback, since an
 * earlier callback may have changed things. A touch is offered to listeners when it begins; those
 * that claim it are stored with it in touches_, and deliver sends them its later phases. Removal
 * only marks a listener, and purgeRemoved drops it once no dispatch is running, which the
 * Dispatching guard counts.
 */
#include "engine/core/event.h"

#include <algorithm>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/core/trace.h"

namespace engine {

// --- Touches and names -------------------------------------------------------------------------

namespace {
Vec2 toDesign(Vec2 view) {
    Stage* d = Stage::instance();
    // Without a stage the view coordinates pass through unconverted.
    return d ? d->viewToDesign(view) : view;
}
}  // namespace

Vec2 Touch::getLocation() const {
    return toDesign(view_);
}
Vec2 Touch::previousPoint() const {
    return toDesign(prevView_);
}
Vec2 Touch::startPoint() const {
    return toDesign(startView_);
}

// The first call sets start, previous and current to the same point, so the first delta is zero.
// After (10, 10) and then (14, 10), start and previous are (10, 10) and the current point is (14,
// 10).
void Touch::setTouchInfo(int id, Vec2 view) {
    id_ = id;
    if (!started_) startView_ = view;
    prevView_ = started_ ? view_ : view;
    view_ = view;
    started_ = true;
}

const char* keyName(KeyCode k) {
    switch (k) {
        case KeyCode::Escape:
        case KeyCode::Back:
        case KeyCode::Backspace:
            // These three keys share one name, so the trace does not tell them apart.
            return "back";
        case KeyCode::Enter:
            return "enter";
        case KeyCode::Space:
            return "space";
        case KeyCode::None:
            return "none";
        case KeyCode::Other:
            break;
    }
    return "other";
}

const char* touchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            break;
    }
    return "cancelled";
}

// --- Listeners ---------------------------------------------------------------------------------

TouchListener* TouchListener::create() {
    auto* l = new TouchListener();
    l->releaseLater();
    return l;
}

KeyListener* KeyListener::create() {
    auto* l = new KeyListener();
    l->releaseLater();
    return l;
}

TiltListener* TiltListener::create(std::function<void(Acceleration*, Event*)> fn) {
    auto* l = new TiltListener();
    l->onAcceleration = std::move(fn);
    l->releaseLater();
    return l;
}

ContactListener* ContactListener::create() {
    auto* l = new ContactListener();
    l->releaseLater();
    return l;
}

// --- The dispatcher ----------------------------------------------------------------------------

namespace {

// Checked right before each callback, because a callback earlier in the same dispatch may have
// removed or disabled this listener or stopped its node. A fixed-priority listener has no node and
// skips that last test.
bool deliverable(const Listener* l) {
    return l->isRegistered() && l->isEnabled() && (!l->boundNode() || l->boundNode()->isRunning());
}

// A node draws its children of negative local z first, then itself, then the rest.
void collectDrawOrder(Node* n, std::vector<Node*>& out) {
    // Children with z of -2, 0 and 3 give the order -2, the node itself, 0, 3. The two loops share
    // one iterator, so the split relies on the children coming in ascending z.
    std::vector<Node*> kids = n->sortedChildren();
    auto it = kids.begin();
    for (; it != kids.end() && (*it)->zOrder() < 0; ++it) collectDrawOrder(*it, out);
    out.push_back(n);
    for (; it != kids.end(); ++it) collectDrawOrder(*it, out);
}

// Each node on screen with its place in the drawing order (higher = drawn later = more in front),
// sorted by node for lookup.
std::vector<std::pair<const Node*, long>> drawRanks() {
    std::vector<Node*> order;
    if (Stage* d = Stage::instance()) {
        // The incoming scene is collected after the running one, so within a layer its nodes rank
        // in front during a switch.
        if (Scene* s = d->runningScene()) collectDrawOrder(s, order);
        if (Scene* s = d->incomingScene()) collectDrawOrder(s, order);
    }
    // The draw layer outweighs the place in the tree; a stable sort keeps the tree order among
    // nodes of the same layer.
    std::stable_sort(order.begin(), order.end(),
                     [](const Node* a, const Node* b) { return a->drawLayer() < b->drawLayer(); });
    std::vector<std::pair<const Node*, long>> ranks(order.size());
    for (size_t i = 0; i < order.size(); ++i) ranks[i] = {order[i], long(i)};
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

void recordTouch(int id, TouchPhase phase, Vec2 at) {
    Trace::get().record("touch", {{"id", json_integer(id)},
                                  {"phase", json_string(touchPhaseName(phase))},
                                  {"x", json_real(at.x)},
                                  {"y", json_real(at.y)}});
}

}  // namespace

// Holds off dropping removed listeners until the outermost dispatch ends, so a callback can
// remove any listener (itself included) while the dispatch still points at it.
class InputRouter::Dispatching {
public:
    explicit Dispatching(InputRouter& d) : d_(d) { ++d_.dispatching_; }
    ~Dispatching() {
        // A dispatch started from inside a callback takes the count from 1 to 2, so its own end
        // brings it back to 1 and purges nothing.
        if (--d_.dispatching_ == 0) d_.purgeRemoved();
    }

private:
    InputRouter& d_;
};

InputRouter::~InputRouter() {
    // Touches hold raw listener pointers, so they go before the listeners do.
    touches_.clear();
    for (auto& l : listeners_) {
        // A listener may live on through a reference held elsewhere. Resetting it leaves no
        // pointer to a node and lets another router admit it.
        l->registered_ = l->removed_ = false;
        l->node_ = nullptr;
    }
    // Released after the members are consistent: a listener's last reference may hold a node.
    auto dropped = std::move(listeners_);
    listeners_.clear();
}

// Shared entry check of both add methods. On false the listener is unchanged, so the callers set
// its node or priority only after a true result.
bool InputRouter::admit(Listener* l) {
    if (!l) {
        log("InputRouter: a null listener was not added");
        return false;
    }
    if (l->registered_) {
        log("InputRouter: the listener is already added; ignored");
        return false;
    }
    l->registered_ = true;
    // Ties are settled by this number, not by the place in listeners_, so a listener added again
    // counts as newly added even if it kept its old slot.
    l->order_ = nextOrder_++;
    if (l->removed_)
        l->removed_ = false;  // removed and added again within one dispatch: still in the list
    else
        listeners_.emplace_back(l);
    return true;
}

// The node is stored as a raw pointer that ordered and deliverable dereference, so its listeners
// must be removed before it is destroyed.
void InputRouter::addForNode(Listener* l, Node* node) {
    if (!node) {
        log("InputRouter: a listener without a node was not added");
        return;
    }
    if (!admit(l)) return;
    l->node_ = node;
    l->fixedPriority_ = 0;
}

void InputRouter::addWithPriority(Listener* l, int priority) {
    if (priority == 0) {
        log("InputRouter: fixed priority 0 belongs to node-bound listeners; using 1");
        // ordered splits the fixed listeners at the first priority above 0, so 1 puts this one
        // after the node-bound listeners.
        priority = 1;
    }
    if (!admit(l)) return;
    l->node_ = nullptr;
    l->fixedPriority_ = priority;
}

// Changes flags only. The entry in listeners_ and its reference stay until purgeRemoved, which
// callers must run afterwards.
void InputRouter::markRemoved(Listener* l) {
    l->registered_ = false;
    l->removed_ = true;
    l->node_ = nullptr;
}

void InputRouter::removeEventListener(Listener* l) {
    if (!l || !l->registered_) return;
    markRemoved(l);
    purgeRemoved();
}

// Marks the whole subtree without releasing anything, so no node can be destroyed while its
// children are being walked.
void InputRouter::markForTarget(Node* node, bool recursive) {
    for (auto& l : listeners_)
        if (l->registered_ && l->node_ == node) markRemoved(l.get());
    if (recursive)
        for (const auto& c : node->getChildren()) markForTarget(c.get(), true);
}

void InputRouter::removeListenersOf(Node* node, bool recursive) {
    if (!node) return;
    markForTarget(node, recursive);
    purgeRemoved();
}

void InputRouter::removeAllListeners() {
    for (auto& l : listeners_)
        if (l->registered_) markRemoved(l.get());
    purgeRemoved();
}

// Leaves out listeners that are marked as removed but still wait in the list for a dispatch to
// end.
size_t InputRouter::listenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                [](const RefPtr<Listener>& l) { return l->registered_; }));
}

void InputRouter::purgeRemoved() {
    if (dispatching_ > 0) return;
    // Claimants are raw pointers and must be gone before the listeners they point to are released.
    // The test is on registered_, so a listener removed and added again within one dispatch keeps
    // its touches.
    for (auto& t : touches_) std::erase_if(t.claimants, [](const Listener* l) { return !l->registered_; });
    auto mid = std::stable_partition(listeners_.begin(), listeners_.end(),
                                     [](const RefPtr<Listener>& l) { return !l->removed_; });
    if (mid == listeners_.end()) return;
    // Taken out of the list before they are released: a listener's last reference may hold a
    // node whose destructor comes back here.
    std::vector<RefPtr<Listener>> dropped(std::make_move_iterator(mid),
                                          std::make_move_iterator(listeners_.end()));
    listeners_.erase(mid, listeners_.end());
    // With the flag cleared, a listener still held elsewhere can be added again and gets a new
    // entry in admit.
    for (auto& l : dropped) l->removed_ = false;
}

// Builds the delivery order. Fixed priorities -5, 2 and 10 with a front node A and a back node B
// give -5, A, B, 2, 10. The result holds raw pointers, so callers create a Dispatching guard first
// to keep removed listeners alive while they walk it.
std::vector<Listener*> InputRouter::ordered(Listener::Type type) {
    std::vector<Listener*> fixed, bound;
    for (auto& l : listeners_) {
        if (l->type_ != type || !l->registered_) continue;
        if (!l->node_)
            fixed.push_back(l.get());
        else if (l->node_->isRunning())
            bound.push_back(l.get());
    }
    std::sort(fixed.begin(), fixed.end(), [](const Listener* a, const Listener* b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->order_ < b->order_;
    });
    // Ranking walks the whole scene tree, so it is skipped when no node-bound listener is a
    // candidate.
    if (!bound.empty()) {
        auto ranks = drawRanks();
        auto rankOf = [&ranks](const Node* n) {
            // Real ranks start at 0, so searching with -1 lands on the node's own entry if it has
            // one.
            auto it = std::lower_bound(ranks.begin(), ranks.end(), std::pair<const Node*, long>(n, -1));
            return it != ranks.end() && it->first == n ? it->second : -1L;  // running off screen: last
        };
        std::vector<std::pair<long, Listener*>> keyed;
        keyed.reserve(bound.size());
        for (auto* l : bound) keyed.emplace_back(rankOf(l->node_), l);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second->order_ > b.second->order_;
        });
        for (size_t i = 0; i < keyed.size(); ++i) bound[i] = keyed[i].second;
    }
    auto firstAfter =
        std::find_if(fixed.begin(), fixed.end(), [](const Listener* l) { return l->fixedPriority_ > 0; });
    std::vector<Listener*> out(fixed.begin(), firstAfter);
    out.insert(out.end(), bound.begin(), bound.end());
    out.insert(out.end(), firstAfter, fixed.end());
    return out;
}

// The state must not be an element of touches_: callbacks may change that vector while this loop
// walks the claimants. Callers pass a copy or a state already taken out.
void InputRouter::deliver(const TouchState& state, TouchPhase phase) {
    Dispatching scope(*this);
    Touch touch = state.touch;  // the state may go away while callbacks run
    Event ev(Event::Type::Touch);
    for (auto* l : state.claimants) {
        if (!deliverable(l)) continue;
        // Began does not come through here; dispatchTouch offers it itself.
        auto& fn = phase == TouchPhase::Moved   ? l->onTouchMoved
                   : phase == TouchPhase::Ended ? l->onTouchEnded
                                                : l->onTouchCancelled;
        if (!fn) continue;
        ev.setCurrentTarget(l->node_);
        fn(&touch, &ev);
        if (ev.isStopped()) break;
    }
}

void InputRouter::dispatchTouch(TouchPhase phase, int id, Vec2 viewPos) {
    recordTouch(id, phase, toDesign(viewPos));
    // Looked up through a lambda because iterators into touches_ do not survive the callbacks, and
    // the search is repeated after them.
    auto find = [this, id] {
        return std::find_if(touches_.begin(), touches_.end(),
                            [id](const TouchState& s) { return s.touch.id_ == id; });
    };
    auto it = find();
    if (phase != TouchPhase::Began) {
        if (it == touches_.end()) return;  // began while disabled, or never began
        // The position is updated even while input is off, so the next delivered move measures its
        // delta from the latest point.
        it->touch.setTouchInfo(id, viewPos);
        if (phase == TouchPhase::Moved) {
            if (!enabled_) return;
            TouchState copy = *it;  // callbacks may add or end touches
            deliver(copy, phase);
            return;
        }
        // Taken out before the callbacks run, so a cancelAllTouches from one of them cannot end
        // this touch a second time.
        TouchState done = std::move(*it);
        touches_.erase(it);
        deliver(done, enabled_ ? phase : TouchPhase::Cancelled);
        return;
    }

    if (it != touches_.end()) {
        log("InputRouter: touch %d began again before it ended; the first one is cancelled", id);
        TouchState stale = std::move(*it);
        touches_.erase(it);
        deliver(stale, TouchPhase::Cancelled);
    }
    // A touch that begins while input is off is not stored, so its later moves and end are ignored
    // even if input comes back meanwhile.
    if (!enabled_) return;

    TouchState began;
    began.touch.setTouchInfo(id, viewPos);
    touches_.push_back(began);
    Dispatching scope(*this);
    Touch touch = began.touch;
    Event ev(Event::Type::Touch);
    // The list is fixed before the first callback, so a listener added by one does not see this
    // touch begin.
    for (auto* l : ordered(Listener::Type::Touch)) {
        if (!deliverable(l)) continue;
        auto* tl = static_cast<TouchListener*>(l);
        if (!tl->onTouchBegan) continue;
        ev.setCurrentTarget(l->node_);
        bool claimed = tl->onTouchBegan(&touch, &ev);
        if (claimed) began.claimants.push_back(tl);  // one that removed itself meanwhile is skipped later
        // If A claims without swallowing, B claims and swallows, and C comes after them, then A
        // and B become the claimants and C is not asked.
        if ((claimed && tl->swallow_) || ev.isStopped()) break;
    }
    // Counted once per touch, however many listeners were asked or claimed it.
    ++offered_;
    if (!began.claimants.empty()) ++claimed_;
    // Callbacks may have ended this touch (cancelAllTouches) or started others: look it up again.
    it = find();
    // Stored before the guard above goes out of scope, so the purge it triggers also strips
    // listeners removed during this dispatch from these claimants.
    if (it != touches_.end()) it->claimants = std::move(began.claimants);
}

void InputRouter::dispatchKey(KeyCode key, bool pressed) {
    Trace::get().record("key", {{"key", json_string(keyName(key))},
                                {"phase", json_string(pressed ? "pressed" : "released")}});
    if (!enabled_) return;
    Dispatching scope(*this);
    Event ev(Event::Type::Keyboard);
    for (auto* l : ordered(Listener::Type::Keyboard)) {
        if (!deliverable(l)) continue;
        auto* kl = static_cast<KeyListener*>(l);
        // A listener that handles just one of press and release is passed over for the other.
        auto& fn = pressed ? kl->onKeyPressed : kl->onKeyReleased;
        if (!fn) continue;
        ev.setCurrentTarget(l->node_);
        fn(key, &ev);
        if (ev.isStopped()) break;
    }
}

void InputRouter::dispatchAcceleration(const Acceleration& acc) {
    if (!enabled_) return;
    Dispatching scope(*this);
    // Listeners get a pointer they can write through. The copy protects the caller's value, but a
    // change made by one listener is seen by the next.
    Acceleration a = acc;
    Event ev(Event::Type::Acceleration);
    for (auto* l : ordered(Listener::Type::Acceleration)) {
        if (!deliverable(l)) continue;
        auto* al = static_cast<TiltListener*>(l);
        if (!al->onAcceleration) continue;
        ev.setCurrentTarget(l->node_);
        al->onAcceleration(&a, &ev);
        if (ev.isStopped()) break;
    }
}

void InputRouter::cancelAllTouches() {
    // Moved out first, so callbacks see an empty list and may start new touches. deliver does not
    // look at enabled_, so the cancels arrive even while input is off.
    std::vector<TouchState> all = std::move(touches_);
    touches_.clear();
    for (const auto& s : all) {
        recordTouch(s.touch.getId(), TouchPhase::Cancelled, s.touch.getLocation());
        deliver(s, TouchPhase::Cancelled);
    }
}

namespace {
// Just a stored flag; dispatchAcceleration does not consult it.
bool g_accelerometer = false;
}  // namespace

void setTiltEnabled(bool on) {
    g_accelerometer = on;
}
bool isTiltEnabled() {
    return g_accelerometer;
}

}  // namespace engine
