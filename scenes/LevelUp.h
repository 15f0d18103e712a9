#pragma once
// The overlay a finished story scene shows: the congratulation panel with the level's number, one
// or two bursts of stars, and home (the map), refresh (the same level) and next (the next level).
// Its runSceneNumber is the scene router: levels 1 to 10 to their story scenes.
#include "services/Animations.h"
#include "services/Music.h"

namespace engine {
class Event;
class Menu;
class ParticleSystem;
class Sprite;
class Timeline;
class Touch;
}  // namespace engine

class LevelUp : public Animations, public Music {
public:
    // The overlay, inactive and not yet added anywhere; a menu given is disabled and hidden.
    static LevelUp* createLevelUp(engine::Menu* menu, engine::Layer* layer, int level);
    using Animations::init;
    bool init(engine::Menu* menu, engine::Layer* layer, int level);
    // The entry, the stars, and from the next frame on the buttons answer.
    void showLevel();
    // Starts the story scene of that level (1..10) with the common fade; any other number starts
    // nothing.
    static void runSceneNumber(int n);
    static bool isSceneNumber(int n);

    // Never claims the touch: the scene below gets it too. Answers nothing while the touch gate is
    // closed (the exit dialog is up).
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    bool isActive() const { return active; }

private:
    int level = 0;
    engine::Node* overlay = nullptr;
    engine::Timeline* timeline = nullptr;
    engine::Node* bg = nullptr;
    engine::Node* home = nullptr;
    engine::Node* next = nullptr;
    engine::Node* refresh = nullptr;
    engine::Sprite* levelNo = nullptr;
    engine::ParticleSystem* stars[3] = {};
    bool active = false;
};
