#include "scenes/GamePlayScenceBabyTreatment.h"

#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneBabyTreatment.csb",
    .startPrompt = "first-visit-to-doctor/speaking/start.mp3",
    .nextScene = "GamePlayScenceKindergarden",
    .level = 6,
    .nextSound = true,
};

}  // namespace

GamePlayScenceBabyTreatment::GamePlayScenceBabyTreatment() : StoryScene(kRow) {}

Scene* GamePlayScenceBabyTreatment::createScene() {
    return storyScene<GamePlayScenceBabyTreatment>();
}

void GamePlayScenceBabyTreatment::build() {
    addEyeLens(seekPath(sceneRoot, {"baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}
