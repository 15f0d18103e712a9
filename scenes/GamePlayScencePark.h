#pragma once
// Invitation card: the parents plan a party, the child picks a restaurant, writes and decorates
// the card and takes its photo. Router number 1.
#include "scenes/StoryScene.h"

class GamePlayScencePark : public StoryScene {
public:
    GamePlayScencePark();
    static engine::Scene* createScene();
};
