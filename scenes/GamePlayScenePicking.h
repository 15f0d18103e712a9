#pragma once
// Mountain vacation: packing, camping, litter picking and fishing. Router number 9.
#include "scenes/StoryScene.h"

class GamePlayScenePicking : public StoryScene {
public:
    GamePlayScenePicking();
    static engine::Scene* createScene();

protected:
    void build() override;
};
