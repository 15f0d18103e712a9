#pragma once
// First day at school: food, uniform, dress-up, classroom and colouring.
#include "scenes/StoryScene.h"

class GamePlayScenceKindergarden : public StoryScene {
public:
    GamePlayScenceKindergarden();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;
    void storyTouchMoved(engine::Vec2 p) override;
    void storyTouchEnded(engine::Vec2 p) override;

private:
    // What follows a food item, a uniform piece and a dress-up item.
    void afterFood();
    void afterUniformPiece();
    void afterDressItem();
    // One colouring step (0..2): the button's tap brings out its crayon, the crayon grabbed on the
    // same touch follows the finger and colours the area, a release sends it home.
    bool crayonButtonTap(int s, engine::Vec2 p);
    bool crayonGrab(int s, engine::Vec2 p);
    void colouringDone(int s);
    void armColouringStep(int s);

    engine::Node* baby = nullptr;
    engine::Timeline* babyTimeline = nullptr;
    engine::Node* uniform = nullptr;
    engine::Timeline* uniformTimeline = nullptr;
    engine::Node* classNode = nullptr;
    engine::Timeline* classTimeline = nullptr;
    engine::Node* stand = nullptr;
    engine::Node* book = nullptr;
    engine::Node* card = nullptr;
    engine::Node* colorBtn = nullptr;
    engine::Node* popup = nullptr;
    engine::Timeline* popupTimeline = nullptr;
    engine::Sprite* arrows[2] = {};
    engine::Node* foodItems[5] = {};
    engine::Node* uniformPieces[5] = {};
    engine::Node* dressItems[5] = {};
    engine::Node* crayonButtons[4] = {};
    engine::Node* crayons[4] = {};
    engine::Node* areas[3] = {};
    engine::Vec2 crayonHomes[4] = {{186.3f, 152}, {331.08f, 152}, {468.34f, 152}, {540.49f, 152}};

    int foodIndex = 0;
    bool foodArmed[5] = {};
    int uniformIndex = 0;
    bool uniformArmed[5] = {};
    int dressIndex = 0;
    bool dressArmed[5] = {};
    bool bookArmed = false;
    bool firstCardTapArmed = false;
    bool secondCardTapArmed = false;
    bool colourButtonArmed = false;
    bool colouringStepArmed[3] = {};
    bool crayonOut[3] = {};
    bool crayonGrabbed[3] = {};
    int strokeCounter = 0;
};
