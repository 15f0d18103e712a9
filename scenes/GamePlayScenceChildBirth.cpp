#include "scenes/GamePlayScenceChildBirth.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneChildBirth.csb",
    .startPrompt = "mommy-treatment-scene/speaking/start.mp3",
    .nextScene = "GamePlayScenceBabyFirstDay",
    .ambience = "expr/exp",
    .ambienceCount = 9,
};

}  // namespace

GamePlayScenceChildBirth::GamePlayScenceChildBirth() : StoryScene(kRow) {}

Scene* GamePlayScenceChildBirth::createScene() {
    return storyScene<GamePlayScenceChildBirth>();
}

void GamePlayScenceChildBirth::build() {
    addEyeLens(seekPath(sceneRoot, {"momy", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
}
