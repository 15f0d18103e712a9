#pragma once
// First visit to the doctor: four treatments ending with the weighing.
#include "scenes/StoryScene.h"

class GamePlayScenceBabyTreatment : public StoryScene {
public:
    GamePlayScenceBabyTreatment();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    void treatment1();
    void treatment2();
    void treatment3();
    void treatment4();
    // Button n (0..3) pulses and is armed for a tap.
    void arm(int n);

    engine::Node* baby = nullptr;
    engine::Timeline* babyTimeline = nullptr;
    engine::Node* machinw = nullptr;
    engine::Timeline* machineTimeline = nullptr;
    engine::Node* pop = nullptr;
    engine::Timeline* popTimeline = nullptr;
    engine::Node* btn[4] = {};

    bool btnArmed[4] = {};
};
