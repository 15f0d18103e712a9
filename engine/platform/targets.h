#pragma once
// What a screen waits for from the player: the targets armed now (what to touch and how) and
// whether a step of the screen's own is under way. A screen that knows this implements
// Expectations on the layer it adds to its scene; the driver (`wait-for armed`, `dump`) and the
// monkey (its gestures at armed targets, its soft-lock check) read it.
#include <vector>

#include "engine/core/geometry.h"

struct json_t;

namespace engine {

class Node;

enum class TargetGesture { Tap, Drag, Rub };
// "tap", "drag", "rub".
const char* gestureName(TargetGesture g);

struct ExpectedTarget {
    Node* node = nullptr;  // what the player touches: tapped, dragged, rubbed over
    Rect box;              // where it answers a touch (design coordinates): the node's box, or its own
    TargetGesture gesture = TargetGesture::Tap;
    Rect place;               // drag: where the item goes (design coordinates)
    Rect area;                // rub: where rubbing counts (design coordinates)
    int moves = 0;            // rub: the counted moves the step needs
    unsigned long takes = 0;  // touches it has taken since it was armed
};

class Expectations {
public:
    virtual ~Expectations() = default;
    // The targets armed now, in the order they were armed.
    virtual std::vector<ExpectedTarget> expectedTargets() const = 0;
    // A step of the screen's own is under way: it goes on without the player.
    virtual bool stepUnderWay() const = 0;
    // The player's touches reach the screen's targets now (nothing shuts or covers them).
    virtual bool touchesReachTargets() const = 0;
    // A dialog is open over the screen: its targets wait until it closes.
    virtual bool dialogOpen() const = 0;
    // The screen expects nothing more of the player (its story is over).
    virtual bool expectsNothingMore() const = 0;

    // The Expectations of the running scene (a layer added to it directly), or null.
    static Expectations* ofRunningScene();
};

// The target is where a finger can find it: its node running and visible in the tree at non-zero
// opacity, its box not empty and at least partly inside the design area.
bool onScreen(const ExpectedTarget& t);
// The target as the trace's "armed" event and the driver's dump give it (a new JSON object): "node",
// "gesture", "box", and for a drag "place", for a rub "area" and "moves".
json_t* targetFields(const ExpectedTarget& t);
// The node's bounding box in world (design) coordinates.
Rect worldBoxOf(const Node* n);

}  // namespace engine
