/*
 * Runs the game one frame at a time and carries it from scene to scene. mainLoop advances the
 * clock, runs queued callbacks, actions and node updates, moves a running fade forward, and ends
 * with the hooks, the settings commit and the pool drain. replaceScene parks the next scene in
 * incoming_, and finishTransition makes it running_, at once when there is no fade or from
 * mainLoop when the fade time is up. While incoming_ is set, further switches are dropped.
 */
#include "engine/core/director.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
Director* g_director = nullptr;

void traceScene(Scene* s, const char* phase) {
    Trace::get().record("scene", {{"name", jsonText(s->screenName())}, {"phase", json_string(phase)}});
}
}  // namespace

// --- Scheduler -----------------------------------------------------------------------------------

void Scheduler::scheduleUpdate(Node* node) {
    if (std::find(updates_.begin(), updates_.end(), node) == updates_.end()) updates_.push_back(node);
}

// Nulls the slot instead of erasing it, so the index in updateNodes stays valid when a node
// unschedules itself or another from its update.
void Scheduler::unscheduleUpdate(Node* node) {
    auto it = std::find(updates_.begin(), updates_.end(), node);
    if (it != updates_.end()) *it = nullptr;  // compacted after the current update pass
}

void Scheduler::performInNextFrame(std::function<void()> fn) {
    queue_.push_back(std::move(fn));
}

void Scheduler::runQueued() {
    std::vector<std::function<void()>> now;
    // Swapped out first, so a callback that queues another one adds it to the emptied queue_ and
    // it runs on the next frame.
    now.swap(queue_);
    for (auto& fn : now) fn();
}

void Scheduler::updateNodes(float dt) {
    // The size is read again on each step because update may schedule more nodes; those are
    // appended and get their first update in this same pass.
    for (size_t i = 0; i < updates_.size(); ++i) {
        Node* n = updates_[i];
        if (n && n->isRunning()) n->update(dt);
    }
    updates_.erase(std::remove(updates_.begin(), updates_.end(), nullptr), updates_.end());
}

// --- Director ------------------------------------------------------------------------------------

Director* Director::getInstance() {
    return g_director;
}

Director::Director()
    : view_(std::make_unique<GLView>()),
      actions_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>()),
      dispatcher_(std::make_unique<EventDispatcher>()) {
    g_director = this;
    Trace::get().setClock([this] { return time_; });
}

Director::~Director() {
    // The scenes go first, while the dispatcher, the actions and getInstance still work for their
    // exit callbacks. The trace clock captures this, so it has to be unset before the object is
    // gone.
    purge();
    AutoreleasePool::drain();
    Trace::get().setClock(nullptr);
    dispatcher_.reset();
    actions_.reset();
    g_director = nullptr;
}

void Director::purge() {
    RefPtr<Scene> out = running_, in = incoming_;
    // Both members are emptied before the callbacks run; the local references keep the scenes
    // alive until their cleanup is done.
    running_ = RefPtr<Scene>();
    incoming_ = RefPtr<Scene>();
    for (Scene* s : {in.get(), out.get()}) {
        if (!s) continue;
        if (s->isRunning()) {
            s->onExitTransitionDidStart();
            s->onExit();
            traceScene(s, "exit");
        }
        s->cleanup();
    }
    AutoreleasePool::drain();
}

void Director::setOpenGLView(GLView* view) {
    // Takes ownership of the view. Resetting to the pointer already held would delete the view in
    // use, hence the comparison.
    if (view && view != view_.get()) view_.reset(view);
}

Size Director::getWinSize() const {
    return view_->getDesignResolutionSize();
}
Size Director::getWinSizeInPixels() const {
    Size s = getWinSize();
    return {s.width * getContentScaleFactor(), s.height * getContentScaleFactor()};
}
Size Director::getVisibleSize() const {
    return view_->getVisibleSize();
}
Vec2 Director::getVisibleOrigin() const {
    return view_->getVisibleOrigin();
}
Vec2 Director::convertToGL(Vec2 v) const {
    return view_->viewToDesign(v);
}
Vec2 Director::convertToUI(Vec2 gl) const {
    return view_->designToView(gl);
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene, 0);
        return;
    }
    // Set before onEnter, so a replaceScene called from there finds a running scene to replace.
    running_ = scene;
    traceScene(scene, "enter");
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    traceScene(scene, "ready");
}

void Director::replaceScene(Scene* scene, float fadeDuration) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    if (incoming_) {
        log("scene switch to %s dropped: a transition is already running", scene->screenName().c_str());
        return;
    }
    incoming_ = scene;
    // A negative duration becomes 0, which finishes the switch before this call returns.
    fadeDuration_ = std::max(0.0f, fadeDuration);
    fadeStart_ = time_;
    fadeElapsed_ = 0;
    // Touches in progress are cancelled while the old scene is still entered; input then stays off
    // until finishTransition.
    dispatcher_->cancelAllTouches();
    dispatcher_->setEnabled(false);
    running_->onExitTransitionDidStart();
    traceScene(scene, "enter");
    scene->onEnter();
    if (fadeDuration_ <= 0) finishTransition();
}

void Director::finishTransition() {
    RefPtr<Scene> out = running_;
    // The new scene is already in running_ when the old one gets onExit, and incoming_ is free
    // again for a later switch.
    running_ = incoming_;
    incoming_ = RefPtr<Scene>();
    if (out) {
        out->onExit();
        traceScene(out.get(), "exit");
        out->cleanup();
        out->removeAllChildrenWithCleanup(true);
    }
    out = RefPtr<Scene>();
    dispatcher_->setEnabled(true);
    Scene* now = running_.get();
    // onEnterTransitionDidFinish may itself switch scenes without a fade. This reference keeps the
    // scene alive through its own callback, and "ready" is then skipped because it is no longer
    // the running one.
    RefPtr<Scene> keep = running_;
    now->onEnterTransitionDidFinish();
    if (running_.get() == now) traceScene(now, "ready");
}

float Director::fadeBlackness() const {
    if (!incoming_ || fadeDuration_ <= 0) return 0;
    // With a 1 s fade, 0.25 s gives 0.5, 0.5 s gives 1 (full black) and 0.75 s gives 0.5 again.
    double p = fadeElapsed_ / fadeDuration_;
    // Out to black over the first half, in from black over the second.
    return float(p < 0.5 ? p * 2 : (1 - p) * 2);
}

Scene* Director::sceneToDraw() const {
    // The drawn scene changes at the halfway point, where fadeBlackness is 1, so the cut is
    // hidden.
    if (incoming_ && fadeDuration_ > 0 && fadeElapsed_ / fadeDuration_ >= 0.5) return incoming_.get();
    return running_.get();
}

void Director::stopAnimation() {
    animating_ = false;
}
void Director::startAnimation() {
    animating_ = true;
}

void Director::end(int status) {
    exitStatus_ = status;
    ending_ = true;
    Trace::get().record("exit", {{"status", json_integer(status)}});
    // mainLoop returns early once ending_ is set, so no later frame would commit the settings.
    UserDefault::getInstance()->flush();
}

void Director::mainLoop(double dt) {
    if (!animating_ || ending_) return;
    time_ += dt;
    ++frames_;
    scheduler_->runQueued();
    actions_->update(dt);
    scheduler_->updateNodes(float(dt));
    if (incoming_) {
        // Counted from the game time the switch was asked at, so a fade asked for inside a frame's
        // update does not count that frame.
        fadeElapsed_ = time_ - fadeStart_;
        // The margin absorbs rounding: ten frames of 0.1 s add up to 0.9999999999999999 in double,
        // and a 1 s fade still ends on the tenth.
        if (fadeElapsed_ + 1e-9 >= fadeDuration_) finishTransition();
    }
    for (auto& hook : hooks_) hook();
    UserDefault::getInstance()->commit();
    AutoreleasePool::drain();
}

}  // namespace engine
