#pragma once
// The title screen: the animated title, clouds, the mother with the baby and the father, whose
// eyes follow the finger; the music and the spoken welcome, the sound button and the start-up
// promotion panel; "play" leads to the scene-selection map, "moregame" to the maker's apps.
#include "ads/loadAd.h"

namespace engine {
class Event;
class Timeline;
class Touch;
}  // namespace engine

class MainMenu : public loadAd {
public:
    static engine::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onEntered() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

private:
    // Turns both eye lenses toward the point (layer coordinates).
    void lookAt(engine::Vec2 p);
    bool hits(engine::Node* button, engine::Vec2 p);

    engine::Node* mainNode = nullptr;
    engine::Timeline* mainTimeline = nullptr;
    engine::Node* title = nullptr;
    engine::Timeline* titleTimeline = nullptr;
    engine::Node* cloud = nullptr;
    engine::Node* dady = nullptr;
    engine::Timeline* dadyTimeline = nullptr;
    engine::Node* mommy = nullptr;
    engine::Timeline* mommyTimeline = nullptr;
    engine::Node* moregame = nullptr;
    engine::Node* play = nullptr;
    engine::Node* mommyLens = nullptr;
    engine::Node* dadyLens = nullptr;
    engine::Vec2 mommyLensRest;
    engine::Vec2 dadyLensRest;
};
