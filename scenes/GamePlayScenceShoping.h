#pragma once
// Cooking and eating: groceries into the trolley, the kitchen, feeding the baby. Router number 5.
#include "scenes/StoryScene.h"

class GamePlayScenceShoping : public StoryScene {
public:
    GamePlayScenceShoping();
    static engine::Scene* createScene();

protected:
    void build() override;
};
