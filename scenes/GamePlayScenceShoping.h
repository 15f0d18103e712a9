#pragma once
// Cooking and eating: groceries into the trolley, the kitchen, feeding the baby.
#include "scenes/StoryScene.h"

class GamePlayScenceShoping : public StoryScene {
public:
    GamePlayScenceShoping();
    static engine::Scene* createScene();

protected:
    void build() override;
    void moreButtons() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;
    void storyTouchMoved(engine::Vec2 p) override;
    void storyTouchEnded(engine::Vec2 p) override;

private:
    void offerGrocery();         // the current grocery pulses and can be grabbed
    void groceryPlaced();        // the current grocery has met the trolley
    void stoveOn();              // the tap on the stove
    void kitchenStep(int tool);  // the tap on the jug or a plate
    void eat(int food);          // the tap on a food

    engine::Timeline* kitchenTimeline = nullptr;
    engine::Timeline* eatingTimeline = nullptr;
    engine::Timeline* babyTimeline = nullptr;
    engine::Timeline* fireTimeline = nullptr;
    engine::Timeline* popupTimeline = nullptr;
    engine::Node* troly = nullptr;
    engine::Node* grocery[5] = {};
    engine::Node* kitchenLayer = nullptr;
    engine::Node* eatingLayer = nullptr;
    engine::Node* stove = nullptr;
    engine::Node* kitchenTool[3] = {};  // jug, first plate, second plate
    engine::Node* food[5] = {};

    int groceryIndex = 0;
    bool groceryArmed[5] = {};
    bool groceryGrabbed[5] = {};
    bool groceryMissing[5] = {true, true, true, true, true};
    bool stoveArmed = false;
    int kitchenIndex = 0;
    bool kitchenArmed[3] = {};
    bool foodArmed[5] = {};
    engine::Vec2 groceryHome[5] = {
        {315.84f, 418.78f}, {554.99f, 414.78f}, {329.22f, 527.11f}, {537.54f, 651.11f}, {397.11f, 662.91f}};
};
