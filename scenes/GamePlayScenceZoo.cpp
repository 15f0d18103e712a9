#include "scenes/GamePlayScenceZoo.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneZoo.csb",
    .startPrompt = "trip-to-zoo/speaking/start.mp3",
    .nextScene = "GamePlayScenePicking",
    .level = 8,
};

}  // namespace

GamePlayScenceZoo::GamePlayScenceZoo() : StoryScene(kRow) {}

Scene* GamePlayScenceZoo::createScene() {
    return storyScene<GamePlayScenceZoo>();
}

void GamePlayScenceZoo::build() {
    addEyeLens(seekPath(sceneRoot, {"mommy", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"dad", "main_bone", "head_bone", "eye_bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"zoo", "girl", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"zoo", "dady", "main_bone", "head_bone", "eye_bone", "lenz"}));
}
