#include "scenes/GamePlayScenceBabySpa.h"

#include "engine/core/action.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .sceneFile = "GamePlaySceneSpa.csb",
    .startPrompt = "spa-scene/speaking/start.mp3",
    .nextScene = "GamePlayScenceShoping",
    .level = 4,
    .burst = "expo.plist",
    .nextSound = true,
};

constexpr int kDryer = 3;
constexpr int kLeave = -1;  // an opacity a finished step leaves as it is

// One row per tool: the sound of its work and the counted moves between two plays of it, what a
// hit does to its target's opacity (the soap brings the foam in, the shower washes it off, the towel
// dries the drops; the dryer has no target), and the opacities it leaves when done.
struct Tool {
    const char* sound;
    int every;
    int change;
    int foamDone;
    int dropsDone;
};
const Tool kTools[4] = {
    {"spa-scene/soap.mp3", 30, +1, 255, kLeave},
    {"spa-scene/shower.mp3", 60, -1, 0, 255},
    {"spa-scene/towel.mp3", 60, -1, kLeave, 0},
    {"spa-scene/dryer.mp3", 100, 0, kLeave, kLeave},
};

bool hits(Node* a, Node* b) {
    return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

}  // namespace

GamePlayScenceBabySpa::GamePlayScenceBabySpa() : StoryScene(kRow) {}

Scene* GamePlayScenceBabySpa::createScene() {
    return storyScene<GamePlayScenceBabySpa>();
}

void GamePlayScenceBabySpa::build() {
    Node* baby = seek(sceneRoot, "baby");
    playTimeline(baby, "Skel_ChildSpa.csb", "babyBreathAnim", true);
    addEyeLens(baby, kBabyEye);
    playTimeline(seek(sceneRoot, "duck"), "S5_duckLayer.csb", "duckAnim", true);
    playTimeline(seek(sceneRoot, "water1"), "S5_WaterLayer.csb", "waterAnim", true);
    foam = seek(sceneRoot, "faceSoap");
    drops = seek(sceneRoot, "drop");
    for (int i = 0; i < 4; ++i) {
        toolButton[i] = seek(sceneRoot, "btn" + std::to_string(i + 1));
        tool[i] = seek(sceneRoot, "item" + std::to_string(i + 1));
        tool[i]->setPosition(toolHome[i]);
        tool[i]->setAnchorPoint({0.5f, 0.5f});
    }
}

void GamePlayScenceBabySpa::opening() {
    Steps(this)
        .after(1.9,
               [this] {
                   playEffect("spa-scene/speaking/soap.mp3", false);
                   offerButton();
               })
        .run();
}

void GamePlayScenceBabySpa::offerButton() {
    scaleUpDown(toolButton[currentStep], 0.5f, 0.9f, 1.1f);
    buttonArmed[currentStep] = true;
}

bool GamePlayScenceBabySpa::storyTouchBegan(Vec2 p) {
    const int s = currentStep;
    toolMovedByTouch = false;
    if (buttonArmed[s] && toolButton[s]->getBoundingBox().containsPoint(p)) {
        playEffect("selection.mp3", false);
        buttonArmed[s] = false;
        toolOut[s] = true;
        toolButton[s]->setVisible(false);
        tool[s]->setVisible(true);
    }
    if (toolOut[s] && tool[s]->getBoundingBox().containsPoint(p)) {
        playEffect("selection.mp3", false);
        toolGrabbed[s] = true;
        return claimQuietly();
    }
    return true;
}

void GamePlayScenceBabySpa::storyTouchMoved(Vec2 p) {
    const int s = currentStep;
    if (!toolOut[s] || !toolGrabbed[s]) return;
    tool[s]->setPosition(p);
    toolMovedByTouch = true;
    itemWorking();
}

void GamePlayScenceBabySpa::itemWorking() {
    const int s = currentStep;
    const Tool& t = kTools[s];
    if (s == kDryer) {
        // Every move counts; the towel's count goes on, so the dryer keeps the towel's cadence.
        if (dryerMoves++ >= 300) return stepDone();
        if (++towelMoves % t.every == 0) playEffect(t.sound, false);
        return;
    }
    Node* target = s == 2 ? drops : foam;
    if (!hits(tool[s], target)) return;
    int& moves = s == 0 ? soapMoves : s == 1 ? showerMoves : towelMoves;
    ++moves;
    const int opacity = target->getOpacity();
    if (t.change > 0 ? opacity > 239 : opacity <= 5) return stepDone();
    target->setOpacity(uint8_t(opacity + t.change));
    if (moves % t.every == 0) playEffect(t.sound, false);
}

void GamePlayScenceBabySpa::stepDone() {
    const int s = currentStep;
    const Tool& t = kTools[s];
    stopAllEffect();
    toolOut[s] = false;
    toolGrabbed[s] = false;
    if (t.foamDone != kLeave) foam->setOpacity(uint8_t(t.foamDone));
    if (t.dropsDone != kLeave) drops->setOpacity(uint8_t(t.dropsDone));
    tool[s]->runAction(MoveTo::create(0.3, toolHome[s]));
    Steps(this)
        .after(0.29,
               [this, s] {
                   toolButton[s]->stopAllActions();
                   tool[s]->setVisible(false);
                   toolButton[s]->setVisible(true);
                   if (s != kDryer) burstParticle->restart();
                   playEffect("completion.mp3", false);
               })
        .after(s != kDryer ? 0.2 : 1.0,
               [this, s] {
                   if (s == kDryer) return finish();
                   ++currentStep;
                   offerButton();
               })
        .run();
}

void GamePlayScenceBabySpa::storyTouchEnded(Vec2) {
    const int s = currentStep;
    if (!toolOut[s] || !toolGrabbed[s] || !toolMovedByTouch) return;
    // Released before the step was done: the tool goes home and its button is offered again; the
    // progress stays, and so does the grabbed mark.
    stopAllEffect();
    toolOut[s] = false;
    tool[s]->runAction(MoveTo::create(0.3, toolHome[s]));
    Steps(this)
        .after(0.29,
               [this, s] {
                   tool[s]->setVisible(false);
                   buttonArmed[s] = true;
                   toolButton[s]->setVisible(true);
               })
        .run();
}
