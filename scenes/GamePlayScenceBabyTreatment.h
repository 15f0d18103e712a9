#pragma once
// First visit to the doctor: four treatments ending with the weighing. Router number 6.
#include "scenes/StoryScene.h"

class GamePlayScenceBabyTreatment : public StoryScene {
public:
    GamePlayScenceBabyTreatment();
    static engine::Scene* createScene();

protected:
    void build() override;
};
