#include "scenes/GamePlayScencePark.h"


using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlayScenePark.csb",
    .startPrompt = "invitation-card/speaking/start.mp3",
    .promptDelay = 0.2,
    .nextScene = "GamePlayScenceChildBirth",
    .nextPlace = {300, 900},
    .soundPlace = {590, 900},
};

}  // namespace

GamePlayScencePark::GamePlayScencePark() : StoryScene(kRow) {}

Scene* GamePlayScencePark::createScene() {
    return storyScene<GamePlayScencePark>();
}
