#pragma once
// Trip to the zoo: tickets bought and stamped, the walk and feeding the animals. Router number 8.
#include "scenes/StoryScene.h"

class GamePlayScenceZoo : public StoryScene {
public:
    GamePlayScenceZoo();
    static engine::Scene* createScene();

protected:
    void build() override;
};
