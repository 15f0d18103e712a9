#pragma once
// Baby's check-up: stethoscope, weight machine and height scale in a fixed order; ends with the
// level-up overlay at level 2. Reached only from the mother's check-up.
#include "scenes/StoryScene.h"

class GamePlayScenceChildBirth1 : public StoryScene {
public:
    GamePlayScenceChildBirth1();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    // Whether armed tool i takes the tap at p; if so: the tap sound, its button sliding back.
    bool toolTaken(int i, engine::Vec2 p);
    void stethoscope();
    void weightMachine();
    void heightScale();
    // Tool i's measuring: the baby hidden, the tool's layer shown playing its animation, its
    // measuring sound looping.
    void measure(int i);
    // The weight machine's or the height scale's measuring ends: the sounds stop, its layer goes,
    // and its line is said.
    void measured(int i);

    engine::Node* baby = nullptr;
    engine::Timeline* bubble = nullptr;
    engine::Timeline* buttons = nullptr;  // the button layer's timeline
    engine::Node* toolButton[3] = {};     // "btn1" stethoscope, "btn2" weight machine, "btn3" height scale
    engine::Node* toolLayer[3] = {};
    engine::Timeline* toolTimeline[3] = {};

    bool toolOn[3] = {false, false, false};  // a tap on tool button 1, 2 or 3 is accepted
    int currentTool = 0;                     // the current tool step (0, 1, 2)
};
