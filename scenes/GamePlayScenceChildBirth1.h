#pragma once
// Baby's check-up: stethoscope, weighing and measuring; ends with the level-up overlay at
// level 2. Reached only from the mother's check-up.
#include "scenes/StoryScene.h"

class GamePlayScenceChildBirth1 : public StoryScene {
public:
    GamePlayScenceChildBirth1();
    static engine::Scene* createScene();

protected:
    void build() override;
};
