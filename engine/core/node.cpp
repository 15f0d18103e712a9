/*
 * Keeps the tree of nodes and handles its lifecycle, lookups and transforms. A parent holds its
 * children by RefPtr, while a child's link back is a plain pointer that is cleared on removal or
 * when the parent dies. Adding to a running parent sends onEnter and then onEntered through the
 * new subtree; removing sends onLeaving, onExit and, if asked, cleanup before the link is cut.
 * Actions, updates and listeners live in the stage's managers, so cleanup and the destructor have
 * to withdraw the node from them.
 */
#include "engine/core/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/action.h"
#include "engine/core/event.h"
#include "engine/core/stage.h"

namespace engine {

namespace {
long g_liveNodes = 0;
// One counter for all parents; it settles the order of children with equal z.
unsigned g_arrival = 0;
}  // namespace

Node* Node::create() {
    auto* n = new Node();
    n->releaseLater();
    return n;
}

Node::Node() {
    ++g_liveNodes;
}

Node::~Node() {
    --g_liveNodes;
    // The stage may be tearing down (its managers already gone).
    if (Stage* d = Stage::instance()) {
        if (ActionRunner* am = d->actionRunner()) am->stopAllFor(this);
        if (InputRouter* ed = d->inputRouter()) ed->removeListenersOf(this, false);
        // Does not go through stopUpdates(), which uses the scheduler without checking that it
        // still exists.
        if (updateScheduled_ && d->scheduler()) d->scheduler()->stopUpdates(this);
    }
    // A child may outlive its parent when something else holds it, so its plain pointer must not
    // be left behind.
    for (auto& c : children_) c->parent_ = nullptr;
    if (body_) body_->node_ = nullptr;
}

long Node::liveNodes() {
    return g_liveNodes;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

uint8_t Node::shownOpacity() const {
    // Multiplies as fractions and rounds once at the end: 128 under a parent of 128 gives 0.502 *
    // 0.502 * 255, shown as 64.
    float o = opacity_ / 255.0f;
    for (const Node* n = parent_; n; n = n->parent_) o *= n->opacity_ / 255.0f;
    return static_cast<uint8_t>(std::lround(o * 255.0f));
}

// Storing the number is enough, since sortedChildren sorts anew on every call.
void Node::setZOrder(int z) {
    localZ_ = z;
}

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZ_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->name_);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // A child that already has a parent is ignored without a message; detach it first.
    if (!child || child == this || child->parent_) return;
    child->localZ_ = localZOrder;
    child->name_ = name;
    // A node that is removed and added again gets a new number, so it moves behind the others of
    // its z in the sorted order.
    child->orderOfArrival_ = ++g_arrival;
    child->parent_ = this;
    children_.emplace_back(child);
    if (running_) {
        child->onEnter();
        child->onEntered();
    }
}

void Node::removeChild(Node* child, bool cleanupChild) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    RefPtr<Node> keep = *it;  // alive until we are done with it
    if (running_) {
        // The parent link is still set during these calls, so callbacks can reach the tree above.
        child->onLeaving();
        child->onExit();
    }
    if (cleanupChild) child->cleanup();
    child->parent_ = nullptr;
    // onExit callbacks may have changed the children; find it again.
    it = std::find_if(children_.begin(), children_.end(),
                      [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void Node::removeAllChildren() {
    detachAllChildren(true);
}

void Node::detachAllChildren(bool cleanupChildren) {
    while (!children_.empty()) removeChild(children_.back().get(), cleanupChildren);
}

void Node::detachFromParent(bool cleanupSelf) {
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

Node* Node::childNamed(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::childWithTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    return out;
}

Node* Node::findDescendant(const std::string& name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        // Goes below each child before trying the next one, so a match deep under the first child
        // wins over the second child itself.
        if (Node* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

AffineTransform Node::toParentTransform() const {
    // T(position [+ anchor for layers]) * R * S * T(-anchor)
    Vec2 ap = anchorInPoints();
    float x = position_.x, y = position_.y;
    // Without scale or rotation this cancels the anchor shift below, and the corner lands on the
    // position.
    if (ignoreAnchor_) {
        x += ap.x;
        y += ap.y;
    }
    // Clockwise rotation on screen (y up): angle -rotation in the usual sense.
    double rad = -rotation_ * M_PI / 180.0;
    float cr = float(std::cos(rad)), sr = float(std::sin(rad));
    AffineTransform t;
    t.a = cr * scaleX_;
    t.b = sr * scaleX_;
    t.c = -sr * scaleY_;
    t.d = cr * scaleY_;
    // Picks the translation that puts the anchor on (x, y). With position (100, 50), size 40 x 20,
    // anchor (0.5, 0.5), scale 2 and no rotation, ap is (20, 10), so tx = 100 - 40 = 60 and ty =
    // 50 - 20 = 30.
    t.tx = x - (t.a * ap.x + t.c * ap.y);
    t.ty = y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::toWorldTransform() const {
    AffineTransform t = toParentTransform();
    // Each parent is multiplied on the left, so a point passes through the nearest parent first
    // and the root last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->toParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return Rect(position_, Size(0, 0));
    return toParentTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Stage::instance()->actionRunner()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    Stage::instance()->actionRunner()->stopAllFor(this);
}

void Node::stopAction(Action* action) {
    if (action) Stage::instance()->actionRunner()->removeAction(action);
}

size_t Node::runningActionCount() const {
    return Stage::instance()->actionRunner()->countFor(this);
}

size_t Node::endingActionCount() const {
    return Stage::instance()->actionRunner()->countEndingFor(this);
}

void Node::startUpdates() {
    // The flag keeps the node from being registered twice, and tells the destructor whether there
    // is anything to stop.
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Stage::instance()->scheduler()->startUpdates(this);
}

void Node::stopUpdates() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    Stage::instance()->scheduler()->stopUpdates(this);
}

namespace {
// Children may be added or removed by lifecycle callbacks: walk a snapshot, kept alive.
std::vector<RefPtr<Node>> snapshot(const std::vector<RefPtr<Node>>& c) {
    return c;
}
}  // namespace

void Node::onEnter() {
    // Set before the children are walked: a child that a callback adds from here on is entered by
    // addChild itself.
    running_ = true;
    Stage::instance()->actionRunner()->resumeTarget(this);
    // The checks skip a child that an earlier callback removed, and one it removed and added
    // again, which has already been entered.
    for (auto& c : snapshot(children_))
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEntered() {
    for (auto& c : snapshot(children_))
        if (c->parent_ == this) c->onEntered();
}

void Node::onLeaving() {
    for (auto& c : snapshot(children_))
        if (c->parent_ == this) c->onLeaving();
}

void Node::onExit() {
    running_ = false;
    Stage::instance()->actionRunner()->pauseTarget(this);
    for (auto& c : snapshot(children_))
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    Stage* d = Stage::instance();
    d->actionRunner()->stopAllFor(this);
    // Not recursive, because the loop below calls cleanup on the children too.
    d->inputRouter()->removeListenersOf(this, false);
    stopUpdates();
    for (auto& c : snapshot(children_)) c->cleanup();
}

void Node::setPhysicsBody(PhysicsBody* body) {
    // The old body is released first, so setting the same body again still ends with its link
    // pointing here.
    if (body_) body_->node_ = nullptr;
    body_ = body;
    if (body) body->node_ = this;
}

// --- Layer and Scene ---------------------------------------------------------------------------

Layer* Layer::create() {
    auto* l = new Layer();
    l->releaseLater();
    return l;
}

Layer::Layer() {
    // Placed by its corner, yet scaled and rotated about its centre.
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    if (Stage* d = Stage::instance()) size_ = d->designSize();
}

Scene* Scene::create() {
    auto* s = new Scene();
    s->releaseLater();
    return s;
}

Scene* Scene::withPhysics() {
    Scene* s = create();
    // The scene owns the world and deletes it in its destructor.
    s->world_ = new PhysicsWorld(s);
    return s;
}

namespace {
int g_liveScenes = 0;
}

Scene::Scene() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    if (Stage* d = Stage::instance()) size_ = d->designSize();
    ++g_liveScenes;
}

Scene::~Scene() {
    delete world_;
    --g_liveScenes;
}

int Scene::liveCount() {
    return g_liveScenes;
}

std::string Scene::screenName() const {
    for (auto& c : children_) {
        if (!dynamic_cast<Layer*>(c.get())) continue;
        Node& layer = *c;
        // Taken through a reference to a polymorphic class, typeid gives the actual class of the
        // object, not Node.
        const char* mangled = typeid(layer).name();
        int status = 0;
        char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        std::string name = (status == 0 && dem) ? dem : mangled;
        // The demangled name is allocated with malloc and must be freed here; free accepts null
        // after a failure.
        free(dem);
        auto colon = name.rfind("::");
        // Drops the namespace: in "game::Menu" the last "::" is at 4, so the name starts at 6,
        // "Menu".
        return colon == std::string::npos ? name : name.substr(colon + 2);
    }
    return "Scene";
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        Vec2 offset) {
    // The body has no node until setPhysicsBody links the two.
    auto* b = new PhysicsBody();
    b->size_ = size;
    b->material_ = material;
    b->border_ = border;
    b->offset_ = offset;
    b->releaseLater();
    return b;
}

}  // namespace engine
