#pragma once
// Birthday party: food, cake, oven, decorations and the family photo, which opens the snapshot
// screen.
#include <string>

#include "scenes/StoryScene.h"

class GamePlaySceneBirthday : public StoryScene {
public:
    GamePlaySceneBirthday();
    static engine::Scene* createScene();

    // The capture of the photo has finished (the path is not used).
    void onScreenShot(bool succeeded, const std::string& path);

protected:
    void build() override;
    void moreButtons() override;
    void opening() override;
    bool storyTouchBegan(engine::Vec2 p) override;

private:
    void foodStepEnd();
    void decorationCheck();
    void takePhoto();

    struct CakeStep;
    static const CakeStep kCake[4];

    engine::Node* firstRoom = nullptr;
    engine::Node* kitchen = nullptr;
    engine::Node* decoRow = nullptr;
    engine::Node* girl = nullptr;
    engine::Node* decoLayer = nullptr;
    engine::Timeline* decoTimeline = nullptr;
    engine::Node* balloons = nullptr;
    engine::Node* mother = nullptr;
    engine::Node* father = nullptr;
    engine::Node* baby = nullptr;
    engine::Node* popup = nullptr;
    engine::Timeline* popupTimeline = nullptr;
    engine::Node* camera = nullptr;
    engine::Node* mixture = nullptr;
    engine::Node* bowl = nullptr;
    engine::Node* oven = nullptr;
    engine::Node* choices[10] = {};
    engine::Node* decorations[10] = {};
    engine::Node* foods[5] = {};

    int foodIndex = 0;
    bool foodOn[5] = {};
    bool mixtureOn = false;
    bool bowlOn = false;
    bool ovenStartOn = false;
    bool ovenStopOn = false;
    int decoIndex = 0;
    bool decoOn[10] = {};
    bool cameraOn = false;  // the family is in: the camera takes the photo
};
