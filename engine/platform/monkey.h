#pragma once
// The monkey: random play from launch with invariants checked after every frame (docs/DRIVER.md).
//
// It plays taps and drags at random places and at the places of the running screen's nodes, rubs,
// back keys, background and foreground, and short waits; on a screen that says what it expects
// (engine/platform/targets.h) it mixes in, with a probability of its own, the gesture an armed
// target wants: a tap on it, a drag of it to its place, a rub over its area at a child's pace. It
// never touches the nodes the application names untouchable (the one that ends the game on
// purpose). After every frame it checks:
// - one running screen: exactly one scene alive, two while a fade is in progress;
// - no stuck fade: a fade ends within a few seconds of game time;
// - bounded memory: on arriving at a screen (the screen left is gone by then) the resident size,
//   less the picture memory kept for the next screen's pictures (bounded by its own budget),
//   stays within 10 % (and 4 MiB) of what it was on the same screen's first arrival after the warm-up (the
//   first minute of game time, and the first quarter of the events, while the screens and their
//   files are met for the first time); a screen met for the first time after the warm-up starts
//   the baselines again, since its files fill their caches once. Not under the address sanitizer, whose
//   allocator holds freed memory; its leak check at exit stands in;
// - no soft lock: on a screen that expects something of the player, at every frame either a step
//   of its own is under way or an armed target can be reached (on the screen, touches reaching the
//   targets); 10 s of game time otherwise (not counting fades and open dialogs) is a soft lock. A
//   target armed for 60 s that the monkey offered its gesture at least 20 times and that took none
//   answers nothing: also a failure. Elsewhere: a screen that has been offered at least ten touches
//   over 60 s of game time claims at least one of them.
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Application;
class Expectations;
class Node;
struct ExpectedTarget;
struct TraceEvent;

class Monkey {
public:
    Monkey(Application* app, unsigned long seed);
    ~Monkey();
    // Called after every frame, before the checks (a test plants a fault here).
    void afterEveryFrame(std::function<void()> hook) { afterFrame_ = std::move(hook); }
    // Plays `events` events; false with a one-line reason (screen, event number, seed) at the
    // first invariant that failed.
    bool run(long events, std::string& error);

    // Figures of the finished run.
    long framesRun() const { return frames_; }
    size_t peakResidentKb() const { return peakKb_; }  // sampled every 128 frames and on arrivals
    // The highest resident size on arriving at a screen, in the warm-up and after it.
    size_t warmUpArrivalKb() const { return warmUpArrivalKb_; }
    size_t laterArrivalKb() const { return laterArrivalKb_; }
    const std::vector<std::string>& screensSeen() const { return screens_; }
    long guidedGestures() const { return guided_; }
    // The application's play figures (Application::playFigures), counted over the run.
    std::string figures() const;

    // The process's resident size now, in KiB (0 where it cannot be read).
    static size_t residentKb();

private:
    bool frame();
    bool check();
    bool checkArrival(double now);  // the memory check, on arriving at a screen
    bool checkProgress(Expectations& e, double now);  // the soft-lock checks of a screen that expects
    bool checkClaims(double now);                     // the soft-lock check of any other screen
    bool playTarget(const ExpectedTarget& t);         // the gesture the target wants
    void count(const TraceEvent& e);
    void touch(int phase, Vec2 design);
    Vec2 somewhere();  // a random place, or the place of a node of the running screen
    // The boxes of the running screen's untouchable nodes, and whether p lies in none of them.
    std::vector<Rect> untouchableBoxes() const;
    static bool allowedAt(Vec2 p, const std::vector<Rect>& forbidden);
    bool playOne();
    bool fail(const std::string& why);

    Application* app_;
    unsigned long seed_;
    std::mt19937_64 random_;
    std::string error_;
    long event_ = 0, frames_ = 0;
    long warmUpEvents_ = 0;  // the memory baseline's events, besides the first minute

    // The screen being watched and what it was offered since it last claimed a touch.
    const void* scene_ = nullptr;
    std::string screen_;
    std::vector<std::string> screens_;
    double quietSince_ = 0;
    unsigned long offeredMark_ = 0, claimedMark_ = 0;
    double fadeSince_ = -1;
    // The screen that expects: how long nothing could go on (fades and dialogs not counted), and
    // per armed target since when it is armed, the gestures offered to it and its takes then.
    double stuckFor_ = 0, lastNow_ = 0;
    struct Watch {
        double since = 0;
        long offers = 0;
        unsigned long takes = 0;
    };
    std::map<const Node*, Watch> watches_;
    long guided_ = 0;
    std::vector<std::string> untouchable_;
    struct Figure;
    std::vector<Figure> figures_;
    std::function<void()> afterFrame_;
    std::map<std::string, size_t> arrivalKb_;  // per screen: its first arrival after the warm-up
    bool newScreenMet_ = false;                // since the last arrival
    size_t peakKb_ = 0, warmUpArrivalKb_ = 0, laterArrivalKb_ = 0;
};

}  // namespace engine
