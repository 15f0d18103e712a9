#include "scenes/GamePlayScenePicking.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneVecation.csb",
    .startPrompt = "vacations-on-mountain/speaking/start-packing.mp3",
    .nextScene = "GamePlaySceneBirthday",
    .level = 9,
};

}  // namespace

GamePlayScenePicking::GamePlayScenePicking() : StoryScene(kRow) {}

Scene* GamePlayScenePicking::createScene() {
    return storyScene<GamePlayScenePicking>();
}

void GamePlayScenePicking::build() {
    addEyeLens(seekPath(sceneRoot, {"child", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
    addEyeLens(seekPath(sceneRoot, {"mommy", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"dady", "main_bone", "head_bone", "eye_bone", "lenz"}));
}
