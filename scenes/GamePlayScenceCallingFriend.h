#pragma once
// Calling a friend: the girl dials three numbers and two friends pop up in turn. Started only
// by its own next button.
#include <array>

#include "scenes/StoryScene.h"

class GamePlayScenceCallingFriend : public StoryScene {
public:
    GamePlayScenceCallingFriend();
    static engine::Scene* createScene();

protected:
    void build() override;
    void leadingButtons() override;
    void moreButtons() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    // 1 s after the phone button or a dialling tap: the next dialling tap is armed.
    void armDial(int dial);
    void friendsCall();
    void moveFriend(int friendIndex, engine::Vec2 to);

    engine::Node* backLight = nullptr;
    engine::Node* girl = nullptr;
    engine::Node* phoneButton = nullptr;
    engine::Node* mobilePhone = nullptr;
    std::array<engine::Node*, 3> dialledNumbers{};
    std::array<engine::Node*, 2> friends{};
    std::array<engine::Timeline*, 2> friendTimelines{};
    engine::Timeline* girlTimeline = nullptr;
    engine::Sprite* handHint = nullptr;

    bool phoneButtonOn = false;
    bool dial1On = false;
    bool dial2On = false;
    bool dial3On = false;
    std::array<bool*, 3> dialOn{&dial1On, &dial2On, &dial3On};
};
