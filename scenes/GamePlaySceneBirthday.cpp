#include "scenes/GamePlaySceneBirthday.h"

#include "engine/media/sprite.h"
#include "engine/scenefile/lookup.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneBirthday.csb",
    .startPrompt = "birthday-scene/speaking/start.mp3",
    .nextScene = "GamePlaySceneBirthday",
    .nextPlace = {500, 900},
};

}  // namespace

GamePlaySceneBirthday::GamePlaySceneBirthday() : StoryScene(kRow) {}

Scene* GamePlaySceneBirthday::createScene() {
    return storyScene<GamePlaySceneBirthday>();
}

void GamePlaySceneBirthday::build() {
    addEyeLens(seekPath(sceneRoot, {"bg", "girl", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"deco", "mommy", "body_Bone", "head_Bone", "eye_Bone", "lenz"}));
    addEyeLens(seekPath(sceneRoot, {"deco", "dady", "main_bone", "head_bone", "eye_bone", "lenz"}));
    addEyeLens(
        seekPath(sceneRoot, {"deco", "baby", "babyBody_Bone", "babyHead_Bone", "BabyLenz_Bone", "babyLenz"}));
}

// The next button is hidden for good; its place still restarts the party.
void GamePlaySceneBirthday::moreButtons() {
    nextButton->setVisible(false);
}
