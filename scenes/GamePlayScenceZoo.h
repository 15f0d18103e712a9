/*
 * State for a fixed chain of taps: build() fills the pointers, and storyTouchBegan() acts on the
 * armed flag and schedules the arming of the next.
 */
#pragma once
// Trip to the zoo: tickets bought and stamped, the walk and feeding the animals.
#include "scenes/StoryScene.h"

class GamePlayScenceZoo : public StoryScene {
public:
    GamePlayScenceZoo();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    void ticketCompletion();

    engine::Node* mommy = nullptr;
    engine::Timeline* mommyTimeline = nullptr;
    engine::Node* dad = nullptr;
    engine::Timeline* dadTimeline = nullptr;
    engine::Node* zoo = nullptr;
    engine::Timeline* zooTimeline = nullptr;
    engine::Node* counter = nullptr;
    engine::Node* splash = nullptr;
    engine::Node* stampButtons[3] = {};
    engine::Node* tickets[3] = {};

    bool motherTap1On = false;
    bool counterTapOn = false;
    // The current ticket, 0 to 2, as index into the stamp and ticket arrays; it stays at 2 after
    // the third.
    int ticketIndex = 0;
    bool stampOn[3] = {};
    bool ticketOn[3] = {};
    bool motherTap2On = false;
    bool zooTap1On = false;
    bool zooTap2On = false;
    bool zooTap3On = false;
    bool zooTap4On = false;
};
