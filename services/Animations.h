#pragma once
// The base of every screen: the touch gate, the common scene switch, attention-drawing loops and
// the eye-follow movement.
#include <string>

#include "services/loadBanner.h"

namespace engine {
class Scene;
class Sprite;
class Timeline;
}  // namespace engine

class Animations : public loadBanner {
public:
    Animations();

    // The touch gate: the stored flag "touchState", one for the whole game (true when absent).
    // A story scene that has been left writes it no more (StoryScene).
    virtual void enableSceneTouch();
    virtual void disableSceneTouch();
    bool isSceneTouchEnable() const;

    // Replaces the running scene through a 0.5 s fade through black.
    // One of the game's named calls; screens switch through showScreen.
    void runScene(engine::Scene* scene);
    // One of the game's named calls, the same as runScene; no screen uses it.
    void runWithInterScene(engine::Scene* scene) { runScene(scene); }

    void scaleUpDown(engine::Node* node, float t, float s1, float s2);
    void shakeNode(engine::Node* node, float dx, float dy, float t);
    void shakeNodeEase(engine::Node* node, float dx, float dy, float t);
    void changeTexture(engine::Sprite* sprite, const std::string& picture);
    engine::Rect getChildRect(engine::Node* parent, engine::Node* child);
    // Attaches the timeline of a scene file to a node and plays one of its animations (none: the
    // timeline is only attached), once or looping; returns the timeline for later plays.
    engine::Timeline* playTimeline(engine::Node* node, const char* file, const char* animation = nullptr,
                                   bool loop = false);
    // Shifts an eye lens from its rest point toward the touch, scaled by the reach.
    void iMover(float reach, engine::Node* node, engine::Vec2 rest, engine::Vec2 touch);

    // The black band: blackens whatever lies above the design area when the banner shrink makes
    // the screen shorter ("black.png" at (0, 960), anchor (0, 0), scaled 9.8 x 10, z-order 20). The
    // picture is stretched over 640 x 960 first, so a small flat black picture draws the same band.
    void addBlackBand();

    // True when the sprite has no visible pixel at the point (in the sprite's parent's coordinates).
    // One of the game's named calls; no screen uses it, so the pixel tests are made on first use.
    bool isPixelTransparentAtLocation(engine::Vec2 point, engine::Sprite* sprite);
};
