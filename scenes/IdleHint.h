#pragma once
// The idle hint of a story: when the story has armed targets and the child has let 6 s of game
// time pass with none of them taking a touch (while the child could act: gate open, no fade, no
// cover, no exit dialog, and an armed target on the screen), an animated hand shows what to do over the first armed target on the
// screen: a tap on it, a drag from it along the way to its place, a rub over its area (the area
// shown); and the prompt that armed it is spoken once more, where there is one. Again after 10 s
// more, then every 15 s; never while a spoken prompt of the story plays (the hint waits for its end).
//
// A touch a target takes or a new arming ends a hint at once and starts the count again; home,
// next, back (the exit dialog) and a fade end it at once too, and the count waits while the child
// cannot act. The hint changes no flag, counter, gate or timing of the story: it only shows
// and speaks. The hand and its animations ("tap", "drag", "rub") are the pack's scene file
// "hintHand.csb", drawn in a unit frame: the hand's way runs from (0, 0) to (100, 0); the hint
// turns and stretches the way to fit the target, and the hand's own frame turns it back upright.
// Trace: "hint" {node, gesture}. Off when the stored setting "hints" is false or the game was
// started with `--hints off`.
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace engine {
class Timeline;
}
class StoryScene;
struct ArmedTarget;

class IdleHint : public engine::Node {
public:
    // The story's hint, added to its layer above the story's nodes (z-order 30).
    static IdleHint* addTo(StoryScene* story);
    // Whether hints are on for this run: `--hints` when given, else the stored setting "hints".
    static bool enabled();

    // A new arming, or a touch an armed target took: the hint ends and the count starts again.
    void targetArmed();
    void targetTook();

    void update(float dt) override;

private:
    explicit IdleHint(StoryScene* story);
    void restart();
    void end();
    void show(const ArmedTarget& t);
    void fit(const ArmedTarget& t);
    engine::Rect boxOf(const ArmedTarget& t) const;  // where it answers, in the layer's coordinates

    StoryScene* story;
    engine::Node* root = nullptr;
    engine::Timeline* timeline = nullptr;
    engine::Node* way = nullptr;   // turned and stretched to the target's way
    engine::Node* keep = nullptr;  // undoes the stretch for the hand
    engine::Node* turn = nullptr;  // undoes the turn for the hand
    engine::Node* area = nullptr;  // the rub area or the drag place, shown
    double idle = 0;               // game time the child could act with targets armed and took none
    double due = 0;                // the idle time of the next hint
    int shown = 0;                 // hints shown since the count started
    std::string shownFor;
    // The targets seen armed in the frame before, and the prompt that armed each: the last spoken
    // prompt asked for since the take before.
    struct Seen {
        const engine::Node* node;
        std::string prompt;
    };
    std::vector<Seen> seen;
    double lastTake = -1;
    double startedAt = -1;  // the game time the count started
};
