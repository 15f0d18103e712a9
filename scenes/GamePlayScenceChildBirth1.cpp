#include "scenes/GamePlayScenceChildBirth1.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneChildBirth1.csb",
    .startPrompt = "sounds/startSP.mp3",
    .nextScene = "GamePlayScenceBabyFirstDay",
    .level = 2,
    .nextSound = true,
};

}  // namespace

GamePlayScenceChildBirth1::GamePlayScenceChildBirth1() : StoryScene(kRow) {}

Scene* GamePlayScenceChildBirth1::createScene() {
    return storyScene<GamePlayScenceChildBirth1>();
}

void GamePlayScenceChildBirth1::build() {
    addEyeLens(seekPath(sceneRoot, {"baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}
