#pragma once
// Calling a friend: the girl dials three numbers and two friends pop up in turn. Started only
// by its own next button.
#include "scenes/StoryScene.h"

class GamePlayScenceCallingFriend : public StoryScene {
public:
    GamePlayScenceCallingFriend();
    static engine::Scene* createScene();

protected:
    void build() override;
    void leadingButtons() override;
    void moreButtons() override;
};
