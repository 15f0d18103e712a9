#pragma once
// Mother's check-up: the ultrasound scan and the stethoscope, then the baby is born and the
// scene hands over to the baby's check-up. Router number 2.
#include "scenes/StoryScene.h"

class GamePlayScenceChildBirth : public StoryScene {
public:
    GamePlayScenceChildBirth();
    static engine::Scene* createScene();

protected:
    void build() override;
};
