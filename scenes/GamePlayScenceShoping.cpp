#include "scenes/GamePlayScenceShoping.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneMShoping.csb",
    .startPrompt = "eating-scene/speaking/start.mp3",
    .nextScene = "GamePlayScenceBabyTreatment",
    .level = 5,
};

}  // namespace

GamePlayScenceShoping::GamePlayScenceShoping() : StoryScene(kRow) {}

Scene* GamePlayScenceShoping::createScene() {
    return storyScene<GamePlayScenceShoping>();
}

void GamePlayScenceShoping::build() {
    addEyeLens(seekPath(sceneRoot, {"girl", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"kitchenL", "bg", "girl", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(
        sceneRoot, {"eatingL", "bg", "Baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}
