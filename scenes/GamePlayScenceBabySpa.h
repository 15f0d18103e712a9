#pragma once
// Baby spa: soap, shower, towel and dryer rubbed over the baby. Router number 4.
#include "scenes/StoryScene.h"

class GamePlayScenceBabySpa : public StoryScene {
public:
    GamePlayScenceBabySpa();
    static engine::Scene* createScene();

protected:
    void build() override;
};
