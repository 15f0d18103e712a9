/*
 * Runs the game frame by frame and moves it from one scene to the next. A live frame has a fixed
 * order: queued functions, actions, node updates, the fade, the hooks, the settings commit, then
 * the deferred releases. A switch holds the new scene in incoming_ beside the running one until
 * finishTransition() swaps them, either at once or when runFrame() finds the fade over.
 */
#include "engine/core/stage.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
Stage* g_stage = nullptr;

void traceScene(Scene* s, const char* phase) {
    Trace::get().record("scene", {{"name", jsonText(s->screenName())}, {"phase", json_string(phase)}});
}

// Hands the allocator's free pages back to the system. A screen's pictures die with it: theirs is
// picture memory (engine/media/picture_memory.cpp), kept within its budget for the next screen's
// pictures, but glibc keeps what the smaller things took in its free lists, and without this the
// resident size wanders with the order the screens were met in.
void giveBackFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
}  // namespace

// --- Scheduler -----------------------------------------------------------------------------------

void Scheduler::startUpdates(Node* node) {
    // The list holds bare pointers, each at most once: a node must be taken off with stopUpdates()
    // before it is destroyed.
    if (std::find(updates_.begin(), updates_.end(), node) == updates_.end()) updates_.push_back(node);
}

// Blanks the slot instead of erasing it, so a node may stop itself or another in its update()
// without shifting the indices updateNodes() is walking.
void Scheduler::stopUpdates(Node* node) {
    auto it = std::find(updates_.begin(), updates_.end(), node);
    if (it != updates_.end()) *it = nullptr;  // compacted after the current update pass
}

void Scheduler::runNextFrame(std::function<void()> fn) {
    queue_.push_back(std::move(fn));
}

void Scheduler::runQueued() {
    std::vector<std::function<void()>> now;
    // Swapped out first, so a function queued by one of these waits for the next frame and leaves
    // this loop undisturbed.
    now.swap(queue_);
    for (auto& fn : now) fn();
}

void Scheduler::updateNodes(float dt) {
    // Goes by index and rereads the size, since update() may add nodes and so move the vector's
    // storage.
    for (size_t i = 0; i < updates_.size(); ++i) {
        Node* n = updates_[i];
        if (n && n->isRunning()) n->update(dt);
    }
    updates_.erase(std::remove(updates_.begin(), updates_.end(), nullptr), updates_.end());
}

// --- Stage ------------------------------------------------------------------------------------

Stage* Stage::instance() {
    return g_stage;
}

Stage::Stage()
    : view_(std::make_unique<Surface>()),
      actions_(std::make_unique<ActionRunner>()),
      scheduler_(std::make_unique<Scheduler>()),
      inputRouter_(std::make_unique<InputRouter>()) {
    g_stage = this;
    Trace::get().setClock([this] { return time_; });
}

Stage::~Stage() {
    purge();
    DeferredRelease::drain();
    // The clock reads this stage's time_, so it must be unhooked before the stage is gone.
    Trace::get().setClock(nullptr);
    inputRouter_.reset();
    actions_.reset();
    g_stage = nullptr;
}

void Stage::purge() {
    // The local references keep both scenes alive through their callbacks, while the stage already
    // reports no scene.
    RefPtr<Scene> out = running_, in = incoming_;
    running_ = RefPtr<Scene>();
    incoming_ = RefPtr<Scene>();
    for (Scene* s : {in.get(), out.get()}) {
        if (!s) continue;
        if (s->isRunning()) {
            s->onLeaving();
            s->onExit();
            traceScene(s, "exit");
        }
        s->cleanup();
    }
    DeferredRelease::drain();
}

void Stage::setSurface(Surface* view) {
    // The stage owns the surface from here on. The one already held is skipped, because reset()
    // would delete it.
    if (view && view != view_.get()) view_.reset(view);
}

Size Stage::designSize() const {
    return view_->designSize();
}
Size Stage::pixelSize() const {
    Size s = designSize();
    return {s.width * pixelScale(), s.height * pixelScale()};
}
Size Stage::getVisibleSize() const {
    return view_->getVisibleSize();
}
Vec2 Stage::visibleOrigin() const {
    return view_->visibleOrigin();
}
Vec2 Stage::viewToDesign(Vec2 v) const {
    return view_->viewToDesign(v);
}
Vec2 Stage::designToView(Vec2 gl) const {
    return view_->designToView(gl);
}

void Stage::startWith(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceWith(scene, 0);
        return;
    }
    running_ = scene;
    traceScene(scene, "enter");
    scene->onEnter();
    scene->onEntered();
    traceScene(scene, "ready");
}

void Stage::replaceWith(Scene* scene, double fadeDuration) {
    if (!scene) return;
    if (!running_) {
        startWith(scene);
        return;
    }
    if (incoming_) {
        log("scene switch to %s dropped: a transition is already running", scene->screenName().c_str());
        return;
    }
    incoming_ = scene;
    fadeDuration_ = std::max(0.0, fadeDuration);
    fadeStart_ = time_;
    fadeElapsed_ = 0;
    inputRouter_->cancelAllTouches();
    inputRouter_->setEnabled(false);
    running_->onLeaving();
    traceScene(scene, "enter");
    scene->onEnter();
    if (fadeDuration_ <= 0) finishTransition();
}

void Stage::finishTransition() {
    RefPtr<Scene> out = running_;
    running_ = incoming_;
    // Cleared before onEntered(), so a switch asked for there is not dropped as a second
    // transition.
    incoming_ = RefPtr<Scene>();
    if (out) {
        out->onExit();
        traceScene(out.get(), "exit");
        out->cleanup();
        out->detachAllChildren(true);
        switched_ = true;
    }
    out = RefPtr<Scene>();
    // Has to come before onEntered(): a fade started there turns input off, and enabling it
    // afterwards would undo that.
    inputRouter_->setEnabled(true);
    Scene* now = running_.get();
    // onEntered() may switch scenes at once, which drops the stage's reference to this one; ready
    // is traced only if it is still the running scene.
    RefPtr<Scene> keep = running_;
    now->onEntered();
    if (running_.get() == now) traceScene(now, "ready");
}

float Stage::fadeBlackness() const {
    if (!incoming_ || fadeDuration_ <= 0) return 0;
    // For a 0.8 s fade: at 0.2 s p is 0.25 and the result 0.5, at 0.4 s it is 1, at 0.6 s it is
    // 0.5 again.
    double p = fadeElapsed_ / fadeDuration_;
    // Out to black over the first half, in from black over the second.
    return float(p < 0.5 ? p * 2 : (1 - p) * 2);
}

Scene* Stage::sceneToDraw() const {
    if (incoming_ && fadeDuration_ > 0 && fadeElapsed_ / fadeDuration_ >= 0.5) return incoming_.get();
    return running_.get();
}

void Stage::freeze() {
    animating_ = false;
}
void Stage::unfreeze() {
    animating_ = true;
}

void Stage::end(int status) {
    exitStatus_ = status;
    ending_ = true;
    Trace::get().record("exit", {{"status", json_integer(status)}});
    // runFrame() does nothing once ending_ is set, so a quit asked for between frames would get no
    // later commit.
    Settings::instance()->flush();
}

void Stage::runFrame(double dt) {
    if (ending_) return;
    platformTime_ += dt;
    ++platformFrames_;
    if (!animating_) {
        for (auto& hook : hooks_)
            if (hook.whileFrozen) hook.run();
        return;
    }
    time_ += dt;
    ++frames_;
    scheduler_->runQueued();
    actions_->update(dt);
    scheduler_->updateNodes(float(dt));
    if (incoming_) {
        // Counted from the game time the switch was asked at, so a fade asked for inside a frame's
        // update does not count that frame.
        fadeElapsed_ = time_ - fadeStart_;
        // The slack absorbs rounding: 24 steps of 1/30 s can add up to slightly under 0.8, which
        // would cost another frame.
        if (fadeElapsed_ + 1e-9 >= fadeDuration_) finishTransition();
    }
    // A hook must not add hooks: growing the vector would invalidate this loop.
    for (auto& hook : hooks_) hook.run();
    Settings::instance()->commit();
    DeferredRelease::drain();
    if (std::exchange(switched_, false)) giveBackFreeMemory();  // the screen left is gone by now
}

}  // namespace engine
