#pragma once
// The monkey: random play from launch with invariants checked after every frame (docs/DRIVER.md).
//
// It plays taps and drags at random places and at the places of the running screen's nodes, rubs,
// back keys, background and foreground, and short waits. It never touches the exit dialog's "yes"
// (that ends the game on purpose). After every frame it checks:
// - one running screen: exactly one scene alive, two while a fade is in progress;
// - no stuck fade: a fade ends within a few seconds of game time;
// - bounded memory: on arriving at a screen (the screen left is gone by then) the resident size,
//   less the picture memory kept for the next screen's pictures (bounded by its own budget),
//   stays within 10 % (and 4 MiB) of what it was on the same screen's first arrival after the warm-up (the
//   first minute of game time, and the first quarter of the events, while the screens and their
//   files are met for the first time); a screen met for the first time after the warm-up starts
//   the baselines again, since its files fill their caches once. Not under the address sanitizer, whose
//   allocator holds freed memory; its leak check at exit stands in;
// - no soft lock: a screen that has been offered at least ten touches over 60 s of game time
//   claims at least one of them.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Application;
class Node;

class Monkey {
public:
    Monkey(Application* app, unsigned long seed) : app_(app), seed_(seed), random_(seed) {}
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

    // The process's resident size now, in KiB (0 where it cannot be read).
    static size_t residentKb();

private:
    bool frame();
    bool check();
    bool checkArrival(double now);  // the memory check, on arriving at a screen
    void touch(int phase, Vec2 design);
    Vec2 somewhere();  // a random place, or the place of a node of the running screen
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
    std::map<std::string, size_t> arrivalKb_;  // per screen: its first arrival after the warm-up
    bool newScreenMet_ = false;                // since the last arrival
    size_t peakKb_ = 0, warmUpArrivalKb_ = 0, laterArrivalKb_ = 0;
};

}  // namespace engine
