#pragma once
// Birthday party: food, cake, oven, decorations and the family photo, which opens the snapshot
// screen. Router number 10.
#include "scenes/StoryScene.h"

class GamePlaySceneBirthday : public StoryScene {
public:
    GamePlaySceneBirthday();
    static engine::Scene* createScene();

protected:
    void build() override;
    void moreButtons() override;
};
