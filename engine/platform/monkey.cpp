#include "engine/platform/monkey.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/event.h"
#include "engine/core/node.h"
#include "engine/core/process.h"
#include "engine/core/stage.h"
#include "engine/media/texture.h"
#include "engine/core/trace.h"
#include "engine/platform/application.h"
#include "engine/platform/targets.h"

namespace engine {

namespace {

constexpr double kSoftLockSeconds = 60;
// A screen that expects something of the player: this long with nothing that can go on.
constexpr double kStuckSeconds = 10;
// A target armed this long, offered its gesture this often, that took nothing answers nothing.
constexpr double kDeafSeconds = 60;
constexpr long kDeafOffers = 20;
// The share of events that play an armed target's gesture, where one can be reached.
constexpr int kGuidedPercent = 50;
// The share of events that only wait while a story plays a step and nothing can be touched.
constexpr int kWatchPercent = 60;
constexpr unsigned long kSoftLockTouches = 10;
constexpr double kStuckFadeSeconds = 5;
constexpr double kFirstMinute = 60;
constexpr double kMemoryGrowth = 1.10;
// Arrivals at the same screen differ by up to a few MiB from run to run (the order in which the
// decoding threads finish shapes the heap); growth counts only beyond that.
constexpr size_t kMemoryNoiseKb = 4 * 1024;
// The address sanitizer's allocator keeps freed memory in quarantine and in its own size classes,
// so the resident size says nothing about the game there; its leak check at exit does instead.
constexpr bool kMeasuresMemory = !kAddressSanitizer;

// Every node of the tree below n, depth first.
void collect(Node* n, const std::function<void(Node*)>& visit) {
    for (auto& c : n->getChildren()) {
        visit(c.get());
        collect(c.get(), visit);
    }
}

}  // namespace

struct Monkey::Figure {
    Application::PlayFigure rule;
    long count = 0;
};

Monkey::Monkey(Application* app, unsigned long seed) : app_(app), seed_(seed), random_(seed) {
    if (!app_) return;
    untouchable_ = app_->untouchableNodes();
    for (auto& rule : app_->playFigures()) figures_.push_back({rule, 0});
    if (!figures_.empty()) Trace::get().setWatcher([this](const TraceEvent& e) { count(e); });
}

Monkey::~Monkey() {
    if (!figures_.empty()) Trace::get().setWatcher(nullptr);
}

void Monkey::count(const TraceEvent& e) {
    for (Figure& f : figures_) {
        if (e.ev != f.rule.ev || (!f.rule.screen.empty() && f.rule.screen != screen_)) continue;
        bool all = true;
        for (auto& [k, v] : f.rule.match) all = all && e.matches(k, v);
        f.count += all;
    }
}

std::string Monkey::figures() const {
    std::string out;
    for (const Figure& f : figures_) out += (out.empty() ? "" : ", ") + f.rule.label + " " + std::to_string(f.count);
    return out;
}

size_t Monkey::residentKb() {
    // Under an emulator the kernel's resident size is the emulator's (its code cache grows with
    // play): the game's own heap, in use, stands for it there.
    if (underEmulation()) {
        struct mallinfo2 heap = mallinfo2();
        return (heap.uordblks + heap.hblkhd) / 1024;
    }
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int got = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

bool Monkey::fail(const std::string& why) {
    if (error_.empty())
        error_ = "monkey (seed " + std::to_string(seed_) + ", event " + std::to_string(event_) + ", screen " +
                 (screen_.empty() ? "none" : screen_) + "): " + why;
    return false;
}

void Monkey::touch(int phase, Vec2 design) {
    Stage* d = Stage::instance();
    d->inputRouter()->dispatchTouch(static_cast<TouchPhase>(phase), 0, d->designToView(design));
}

bool Monkey::frame() {
    Stage::instance()->step();
    ++frames_;
    if (afterFrame_) afterFrame_();
    return check();
}

bool Monkey::check() {
    Stage* d = Stage::instance();
    if (d->isEnding()) return fail("the game ended (status " + std::to_string(d->exitStatus()) + ")");
    Scene* s = d->runningScene();
    if (!s) return fail("no running screen");
    double now = d->getGameTime();
    InputRouter* input = d->inputRouter();
    if (s != scene_) {
        scene_ = s;
        screen_ = s->screenName();
        if (std::find(screens_.begin(), screens_.end(), screen_) == screens_.end()) {
            screens_.push_back(screen_);
            newScreenMet_ = true;
        }
        quietSince_ = now;
        offeredMark_ = input->touchesOffered();
        claimedMark_ = input->touchesClaimed();
        stuckFor_ = 0;
        watches_.clear();
        if (kMeasuresMemory && !checkArrival(now)) return false;
    }
    int scenes = Scene::liveCount(), want = d->isFading() ? 2 : 1;
    if (scenes != want)
        return fail(std::to_string(scenes) + " scenes alive (" + std::to_string(want) + " expected)");
    if (!d->isFading()) {
        fadeSince_ = -1;
    } else if (fadeSince_ < 0) {
        fadeSince_ = now;
    } else if (now - fadeSince_ > kStuckFadeSeconds) {
        return fail("a fade has not ended after " + std::to_string(int(now - fadeSince_)) + " s");
    }
    Expectations* e = Expectations::ofRunningScene();
    bool expecting = e && !e->expectsNothingMore();
    if (expecting ? !checkProgress(*e, now) : !checkClaims(now)) return false;
    lastNow_ = now;
    if (frames_ % 128 == 0 && kMeasuresMemory) peakKb_ = std::max(peakKb_, residentKb());
    return true;
}

bool Monkey::checkClaims(double now) {
    InputRouter* input = Stage::instance()->inputRouter();
    if (input->touchesClaimed() != claimedMark_) {
        quietSince_ = now;
        offeredMark_ = input->touchesOffered();
        claimedMark_ = input->touchesClaimed();
    } else if (now - quietSince_ >= kSoftLockSeconds &&
               input->touchesOffered() - offeredMark_ >= kSoftLockTouches) {
        return fail("soft lock: claimed none of " + std::to_string(input->touchesOffered() - offeredMark_) +
                    " touches in " + std::to_string(int(now - quietSince_)) + " s");
    }
    return true;
}

// What the screen waits for: a step of its own under way, or an armed target the player can
// reach. Fades and open dialogs hold the count (the dialog is the way on then); a screen that
// expects nothing more goes back to the claims check, whose marks start again from here.
bool Monkey::checkProgress(Expectations& e, double now) {
    InputRouter* input = Stage::instance()->inputRouter();
    quietSince_ = now;
    offeredMark_ = input->touchesOffered();
    claimedMark_ = input->touchesClaimed();

    std::vector<ExpectedTarget> armed = e.expectedTargets();
    bool reach = e.touchesReachTargets();
    bool canGoOn = e.stepUnderWay();
    for (const ExpectedTarget& t : armed) canGoOn = canGoOn || (reach && onScreen(t));
    if (canGoOn) {
        stuckFor_ = 0;
    } else if (!Stage::instance()->isFading() && !e.dialogOpen()) {
        stuckFor_ += now - lastNow_;
        if (stuckFor_ >= kStuckSeconds - 1e-6) {
            std::string what = armed.empty() ? "nothing armed" : "armed:";
            for (const ExpectedTarget& t : armed)
                what += " " + (t.node ? t.node->getName() : std::string("?")) + (onScreen(t) ? "" : " (not on the screen)");
            if (!armed.empty() && !reach) what += ", touches do not reach them";
            return fail("soft lock: no step under way and no armed target to reach for " +
                        std::to_string(int(kStuckSeconds)) + " s (" + what + ")");
        }
    }

    // Every armed target answers the gesture it wants.
    std::map<const Node*, Watch> still;
    for (const ExpectedTarget& t : armed) {
        auto found = watches_.find(t.node);
        Watch w = found != watches_.end() ? found->second : Watch{now, 0, t.takes};
        if (t.takes != w.takes) w = {now, 0, t.takes};
        if (now - w.since >= kDeafSeconds && w.offers >= kDeafOffers)
            return fail("target " + (t.node ? t.node->getName() : std::string("?")) + " answers nothing: armed for " +
                        std::to_string(int(now - w.since)) + " s, offered its " + gestureName(t.gesture) + " " +
                        std::to_string(w.offers) + " times, took none");
        still[t.node] = w;
    }
    watches_ = std::move(still);
    return true;
}

// The resident size on arriving at a screen, once the screen left is gone (the stage has handed
// its memory back), against the same screen's first arrival after the warm-up. Within a visit the
// size depends on what came before (during a fade both screens are alive) and on what the screen
// has shown so far; an arrival is the same moment every time, so anything the game holds on to
// across screens shows as growth there. Arrivals are compared only while no new screen is met. The warm-up's
// arrivals are not compared: the screens and the scene files met for the first time fill their (bounded)
// caches then. The picture memory kept for the next screen's pictures is not counted: it is bounded
// by its budget, and how much of the budget is filled depends only on the screen left.
bool Monkey::checkArrival(double now) {
    size_t kb = residentKb();
    if (kb == 0) return true;
    kb -= std::min(kb, keptPictureMemory() / 1024);
    peakKb_ = std::max(peakKb_, kb);
    if (now < kFirstMinute || event_ <= warmUpEvents_) {
        warmUpArrivalKb_ = std::max(warmUpArrivalKb_, kb);
        return true;
    }
    laterArrivalKb_ = std::max(laterArrivalKb_, kb);
    // A screen met for the first time fills the caches of its files (bounded, once): the arrivals
    // seen so far are no longer a fair measure, and every screen takes its baseline again.
    if (std::exchange(newScreenMet_, false)) arrivalKb_.clear();
    auto [first, met] = arrivalKb_.try_emplace(screen_, kb);
    if (!met && double(kb) > double(first->second) * kMemoryGrowth && kb > first->second + kMemoryNoiseKb)
        return fail("memory grew: arriving at this screen took " + std::to_string(kb / 1024) + " MiB, " +
                    std::to_string(first->second / 1024) + " MiB on its first arrival after the warm-up");
    return true;
}

std::vector<Rect> Monkey::untouchableBoxes() const {
    std::vector<Rect> out;
    if (Scene* s = Stage::instance()->runningScene())
        collect(s, [&](Node* n) {
            if (std::find(untouchable_.begin(), untouchable_.end(), n->getName()) != untouchable_.end())
                out.push_back(worldBoxOf(n));
        });
    return out;
}

bool Monkey::allowedAt(Vec2 p, const std::vector<Rect>& forbidden) {
    for (const Rect& f : forbidden)
        if (f.containsPoint(p)) return false;
    return true;
}

Vec2 Monkey::somewhere() {
    Stage* d = Stage::instance();
    Size design = d->designSize();
    std::vector<Rect> places, forbidden = untouchableBoxes();
    if (Scene* s = d->runningScene())
        collect(s, [&](Node* n) {
            Rect b = worldBoxOf(n);
            if (b.size.width > 0 && b.size.height > 0 && n->isVisibleInTree() && n->shownOpacity() > 0 &&
                b.intersectsRect(Rect(0, 0, design.width, design.height)))
                places.push_back(b);
        });
    std::uniform_real_distribution<float> unit(0, 1);
    for (int attempt = 0; attempt < 20; ++attempt) {
        Vec2 p;
        if (!places.empty() && unit(random_) < 0.7f) {
            const Rect& b = places[random_() % places.size()];
            p = {b.getMidX(), b.getMidY()};
        } else {
            p = {unit(random_) * design.width, unit(random_) * design.height};
        }
        if (allowedAt(p, forbidden)) return p;
    }
    return {1, 1};  // a corner: nothing of the game's lives there
}

bool Monkey::playOne() {
    Stage* d = Stage::instance();
    InputRouter* input = d->inputRouter();
    auto frames = [this](long n) {
        for (long i = 0; i < n; ++i)
            if (!frame()) return false;
        return true;
    };
    auto between = [this](long lo, long hi) { return lo + long(random_() % uint64_t(hi - lo + 1)); };
    if (Expectations* e = Expectations::ofRunningScene(); e && !e->expectsNothingMore()) {
        std::vector<ExpectedTarget> reachable;
        if (e->touchesReachTargets())
            for (const ExpectedTarget& t : e->expectedTargets())
                if (onScreen(t)) reachable.push_back(t);
        long roll = long(random_() % 100);
        if (!reachable.empty() && roll < kGuidedPercent) return playTarget(reachable[random_() % reachable.size()]);
        // While the story plays a step, a child mostly watches.
        if (reachable.empty() && e->stepUnderWay() && roll < kWatchPercent) return frames(between(5, 30));
    }
    long roll = long(random_() % 100);
    if (roll < 45) {  // a tap
        Vec2 p = somewhere();
        touch(int(TouchPhase::Began), p);
        if (!frames(between(1, 3))) return false;
        touch(int(TouchPhase::Ended), p);
        return frame();
    }
    if (roll < 62) {  // a drag, or a rub across the end point
        Vec2 p = somewhere(), q = somewhere();
        bool rub = roll >= 57;
        long n = rub ? between(6, 20) : between(2, 12);
        touch(int(TouchPhase::Began), p);
        if (!frame()) return false;
        for (long i = 1; i <= n; ++i) {
            Vec2 at = rub ? q + Vec2(i % 2 ? -24.0f : 24.0f, 0) : p + (q - p) * (float(i) / float(n));
            touch(int(TouchPhase::Moved), at);
            if (!frame()) return false;
        }
        touch(int(TouchPhase::Ended), rub ? q : q);
        return frame();
    }
    if (roll < 69) {  // the back key
        input->dispatchKey(KeyCode::Escape, true);
        input->dispatchKey(KeyCode::Escape, false);
        return frame();
    }
    if (roll < 71) {  // to the background and back
        if (app_) app_->onBackground();
        input->cancelAllTouches();
        if (!frames(between(1, 10))) return false;
        if (app_) app_->onForeground();
        return frame();
    }
    if (roll < 74) return frames(between(30, 120));  // a longer wait: sequences run their course
    return frames(between(1, 20));                   // a short wait
}

// The gesture the target wants, as a child plays it: a tap near the middle of its box; a drag from
// it to the middle of its place; a rub that carries it into its area and goes back and forth there,
// a stroke every few frames, for about the moves the step needs.
bool Monkey::playTarget(const ExpectedTarget& t) {
    ++guided_;
    ++watches_.try_emplace(t.node, Watch{Stage::instance()->getGameTime(), 0, t.takes}).first->second.offers;
    auto between = [this](long lo, long hi) { return lo + long(random_() % uint64_t(hi - lo + 1)); };
    std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
    const Rect& b = t.box;
    Vec2 at{b.getMidX() + jitter(random_) * b.size.width, b.getMidY() + jitter(random_) * b.size.height};
    if (!allowedAt(at, untouchableBoxes())) return frame();  // never there, even for a target
    touch(int(TouchPhase::Began), at);
    if (!frame()) return false;
    if (t.gesture == TargetGesture::Tap) {
        for (long i = between(0, 2); i > 0; --i)
            if (!frame()) return false;
        touch(int(TouchPhase::Ended), at);
        return frame();
    }
    const Rect& to = t.gesture == TargetGesture::Drag ? t.place : t.area;
    Vec2 end{to.getMidX(), to.getMidY()};
    long n = between(6, 14);
    for (long i = 1; i <= n; ++i) {
        touch(int(TouchPhase::Moved), at + (end - at) * (float(i) / float(n)));
        if (!frame()) return false;
    }
    if (t.gesture == TargetGesture::Rub) {
        // A stroke of 8 frames across the middle half of the area, the moves the step needs and a
        // few more.
        float half = std::max(8.0f, to.size.width / 4);
        long moves = std::max(20L, long(t.moves)) + between(0, 30);
        for (long i = 0; i < moves; ++i) {
            long phase = i % 8;
            float x = phase < 4 ? -half + half * float(phase) / 2 : half - half * float(phase - 4) / 2;
            touch(int(TouchPhase::Moved), end + Vec2(x, 0));
            if (!frame()) return false;
        }
    }
    touch(int(TouchPhase::Ended), end);
    return frame();
}

bool Monkey::run(long events, std::string& error) {
    error_.clear();
    warmUpEvents_ = events / 4;
    bool ok = check();
    for (event_ = 1; ok && event_ <= events; ++event_) ok = playOne();
    if (!ok) error = error_;
    return ok;
}

}  // namespace engine
