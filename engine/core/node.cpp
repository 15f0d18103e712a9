#include "engine/core/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/event.h"

namespace engine {

namespace {
long g_liveNodes = 0;
unsigned g_arrival = 0;
}  // namespace

Node* Node::create() {
    auto* n = new Node();
    n->autorelease();
    return n;
}

Node::Node() {
    ++g_liveNodes;
}

Node::~Node() {
    --g_liveNodes;
    // The director may be tearing down (its managers already gone).
    if (Director* d = Director::getInstance()) {
        if (ActionManager* am = d->getActionManager()) am->removeAllActionsFromTarget(this);
        if (EventDispatcher* ed = d->getEventDispatcher()) ed->removeEventListenersForTarget(this, false);
        if (updateScheduled_ && d->getScheduler()) d->getScheduler()->unscheduleUpdate(this);
    }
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

uint8_t Node::getDisplayedOpacity() const {
    float o = opacity_ / 255.0f;
    for (const Node* n = parent_; n; n = n->parent_) o *= n->opacity_ / 255.0f;
    return static_cast<uint8_t>(std::lround(o * 255.0f));
}

void Node::setLocalZOrder(int z) {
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
    if (!child || child == this || child->parent_) return;
    child->localZ_ = localZOrder;
    child->name_ = name;
    child->orderOfArrival_ = ++g_arrival;
    child->parent_ = this;
    children_.emplace_back(child);
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanupChild) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    RefPtr<Node> keep = *it;  // alive until we are done with it
    if (running_) {
        child->onExitTransitionDidStart();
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
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanupChildren) {
    while (!children_.empty()) removeChild(children_.back().get(), cleanupChildren);
}

void Node::removeFromParentAndCleanup(bool cleanupSelf) {
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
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
        if (Node* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

AffineTransform Node::getNodeToParentTransform() const {
    // T(position [+ anchor for layers]) * R * S * T(-anchor)
    Vec2 ap = getAnchorPointInPoints();
    float x = position_.x, y = position_.y;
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
    t.tx = x - (t.a * ap.x + t.c * ap.y);
    t.ty = y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return Rect(position_, Size(0, 0));
    return getNodeToParentTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (action) Director::getInstance()->getActionManager()->removeAction(action);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->numberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

namespace {
// Children may be added or removed by lifecycle callbacks: walk a snapshot, kept alive.
std::vector<RefPtr<Node>> snapshot(const std::vector<RefPtr<Node>>& c) {
    return c;
}
}  // namespace

void Node::onEnter() {
    running_ = true;
    Director::getInstance()->getActionManager()->resumeTarget(this);
    for (auto& c : snapshot(children_))
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    for (auto& c : snapshot(children_))
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (auto& c : snapshot(children_))
        if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    running_ = false;
    Director::getInstance()->getActionManager()->pauseTarget(this);
    for (auto& c : snapshot(children_))
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    Director* d = Director::getInstance();
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this, false);
    unscheduleUpdate();
    for (auto& c : snapshot(children_)) c->cleanup();
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body_) body_->node_ = nullptr;
    body_ = body;
    if (body) body->node_ = this;
}

// --- Layer and Scene ---------------------------------------------------------------------------

Layer* Layer::create() {
    auto* l = new Layer();
    l->autorelease();
    return l;
}

Layer::Layer() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    if (Director* d = Director::getInstance()) size_ = d->getWinSize();
}

Scene* Scene::create() {
    auto* s = new Scene();
    s->autorelease();
    return s;
}

Scene* Scene::createWithPhysics() {
    Scene* s = create();
    s->world_ = new PhysicsWorld(s);
    return s;
}

Scene::Scene() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    if (Director* d = Director::getInstance()) size_ = d->getWinSize();
}

Scene::~Scene() {
    delete world_;
}

std::string Scene::screenName() const {
    for (auto& c : children_) {
        if (!dynamic_cast<Layer*>(c.get())) continue;
        const char* mangled = typeid(*c).name();
        int status = 0;
        char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        std::string name = (status == 0 && dem) ? dem : mangled;
        free(dem);
        auto colon = name.rfind("::");
        return colon == std::string::npos ? name : name.substr(colon + 2);
    }
    return "Scene";
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        Vec2 offset) {
    auto* b = new PhysicsBody();
    b->size_ = size;
    b->material_ = material;
    b->border_ = border;
    b->offset_ = offset;
    b->autorelease();
    return b;
}

}  // namespace engine
