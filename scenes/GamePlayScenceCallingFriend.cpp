#include "scenes/GamePlayScenceCallingFriend.h"

#include "engine/media/sprite.h"
#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "CallingFreind.csb",
    .startPrompt = "sounds/startSP.mp3",
    .nextScene = "GamePlayScenceCallingFriend",
    .ambience = nullptr,
    .stopsEffects = false,
    .homeLeaves = false,
    .sparkleFirst = true,
};

}  // namespace

GamePlayScenceCallingFriend::GamePlayScenceCallingFriend() : StoryScene(kRow) {}

Scene* GamePlayScenceCallingFriend::createScene() {
    return storyScene<GamePlayScenceCallingFriend>();
}

void GamePlayScenceCallingFriend::build() {
    addEyeLens(seekPath(sceneRoot, {"girl", "MainCenterBone", "faceBone", "eyelensBone", "eyelens"}));
}

// A camera picture without behaviour, beneath the next and home buttons.
void GamePlayScenceCallingFriend::leadingButtons() {
    Sprite* camera = Sprite::create("camera.png");
    camera->setName("camera");
    camera->setPosition(410, 900);
    addChild(camera, 1);
}

// A frame nothing shows.
void GamePlayScenceCallingFriend::moreButtons() {
    Sprite* frame = Sprite::create("frame.png");
    frame->setAnchorPoint({0, 0});
    frame->setPosition(0, 0);
    frame->setVisible(false);
    addChild(frame, 20);
}
