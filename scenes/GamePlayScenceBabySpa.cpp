#include "scenes/GamePlayScenceBabySpa.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneSpa.csb",
    .startPrompt = "spa-scene/speaking/start.mp3",
    .nextScene = "GamePlayScenceShoping",
    .level = 4,
    .burst = "expo.plist",
    .nextSound = true,
};

}  // namespace

GamePlayScenceBabySpa::GamePlayScenceBabySpa() : StoryScene(kRow) {}

Scene* GamePlayScenceBabySpa::createScene() {
    return storyScene<GamePlayScenceBabySpa>();
}

void GamePlayScenceBabySpa::build() {
    addEyeLens(seekPath(sceneRoot, {"baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}
