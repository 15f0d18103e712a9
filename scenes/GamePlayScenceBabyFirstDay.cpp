#include "scenes/GamePlayScenceBabyFirstDay.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneBabyFirstDay.csb",
    .startPrompt = "sounds/startSP.mp3",
    .nextScene = "GamePlayScenceBabySpa",
    .level = 3,
    .burst = "expo.plist",
    .openingAtLoad = true,
};

}  // namespace

GamePlayScenceBabyFirstDay::GamePlayScenceBabyFirstDay() : StoryScene(kRow) {}

Scene* GamePlayScenceBabyFirstDay::createScene() {
    return storyScene<GamePlayScenceBabyFirstDay>();
}

void GamePlayScenceBabyFirstDay::build() {
    addEyeLens(seekPath(sceneRoot, {"Girl", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"dady", "main_bone", "head_bone", "eye_bone", "lenz"}));
}
