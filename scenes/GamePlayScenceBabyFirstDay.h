#pragma once
// Room cleaning: broken things into the dustbin, things put back, three cleaning tools and the
// baby's bed. Router number 3. Its opening starts from LoadButton.
#include "scenes/StoryScene.h"

class GamePlayScenceBabyFirstDay : public StoryScene {
public:
    GamePlayScenceBabyFirstDay();
    static engine::Scene* createScene();

protected:
    void build() override;
};
