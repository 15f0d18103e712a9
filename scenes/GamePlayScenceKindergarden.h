#pragma once
// First day at school: food, uniform, dress-up, classroom and colouring. Router number 7.
#include "scenes/StoryScene.h"

class GamePlayScenceKindergarden : public StoryScene {
public:
    GamePlayScenceKindergarden();
    static engine::Scene* createScene();

protected:
    void build() override;
};
