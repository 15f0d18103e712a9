#pragma once
// Baby spa: soap, shower, towel and dryer rubbed over the baby.
#include "scenes/StoryScene.h"

class GamePlayScenceBabySpa : public StoryScene {
public:
    GamePlayScenceBabySpa();
    static engine::Scene* createScene();

    // The current step's rule, run on every move of the finger while its tool is grabbed: one call
    // per move event, so the counters count moves, not distance.
    void itemWorking();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;
    void storyTouchMoved(engine::Vec2 p) override;
    void storyTouchEnded(engine::Vec2 p) override;

private:
    void offerButton();     // the current step's button pulses and takes a tap
    void stepDone();        // the tool goes home, the burst, then the next step or the finish
    int movesLeft() const;  // the counted moves the current step still needs

    struct Tool;
    static const Tool kTools[4];

    engine::Node* foam = nullptr;
    engine::Node* drops = nullptr;
    engine::Node* toolButton[4] = {};
    engine::Node* tool[4] = {};

    int currentStep = 0;  // 0 soap, 1 shower, 2 towel, 3 dryer
    bool buttonArmed[4] = {};
    bool toolOut[4] = {};
    bool toolGrabbed[4] = {};
    int soapMoves = 0;
    int showerMoves = 0;
    int towelMoves = 0;
    int dryerMoves = 0;
    engine::Vec2 toolHome[4] = {{95.02f, 117.95f}, {222.32f, 185}, {376.38f, 115}, {555.86f, 0}};
    // The touch under way has moved the tool. Only such a touch sends the tool home when it lifts:
    // the tap that brings a tool out leaves it out, even though the grabbed mark stays set.
    bool toolMovedByTouch = false;
};
