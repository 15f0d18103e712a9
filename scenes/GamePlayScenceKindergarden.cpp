#include "scenes/GamePlayScenceKindergarden.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneKG.csb",
    .startPrompt = "first-day-in-school/speaking/start.mp3",
    .nextScene = "GamePlayScenceZoo",
    .level = 7,
};

}  // namespace

GamePlayScenceKindergarden::GamePlayScenceKindergarden() : StoryScene(kRow) {}

Scene* GamePlayScenceKindergarden::createScene() {
    return storyScene<GamePlayScenceKindergarden>();
}

void GamePlayScenceKindergarden::build() {
    addEyeLens(seekPath(sceneRoot, {"baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}
