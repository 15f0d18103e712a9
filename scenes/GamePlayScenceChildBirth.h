#pragma once
// Mother's check-up: the ultrasound scan and the stethoscope, then the baby is born and the
// scene hands over to the baby's check-up by itself.
#include "scenes/StoryScene.h"

class GamePlayScenceChildBirth : public StoryScene {
public:
    GamePlayScenceChildBirth();
    static engine::Scene* createScene();

protected:
    void build() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    void ultrasound();
    void stethoscope();

    engine::Node* mother = nullptr;
    engine::Node* baby = nullptr;
    engine::Timeline* bubble = nullptr;
    engine::Node* toolButton[2] = {};  // "btn1" ultrasound, "btn2" stethoscope

    bool toolOn[2] = {false, false};  // a tap on tool button 1 or 2 is accepted
    int currentTool = 0;              // the tool step: 0 ultrasound, 1 stethoscope
};
