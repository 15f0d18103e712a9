#include "scenes/GamePlayScenceBabySpa.h"

#include <algorithm>

#include "engine/core/action.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "spa-scene/speaking/start.mp3",
    .burst = "expo.plist",
    .nextSound = true,
};

constexpr int kDryer = 3;
constexpr int kLeave = -1;  // an opacity a finished step leaves as it is

constexpr int kDryerMoves = 300;  // the dryer's moves before it is done (the move after them ends it)
const Rect kDesignArea{0, 0, 640, 960};

}  // namespace

// One row per tool: the sound of its work and the counted moves between two plays of it, what it
// works on and what a hit does to that target's opacity (the soap brings the foam in, the shower
// washes it off, the towel dries the drops; the dryer has no target), its counter of moves, and the
// opacities it leaves when done.
struct GamePlayScenceBabySpa::Tool {
    const char* sound;
    int every;
    engine::Node* GamePlayScenceBabySpa::*target;  // null: every move counts
    int change;
    int GamePlayScenceBabySpa::*moves;
    int foamDone;
    int dropsDone;
};
const GamePlayScenceBabySpa::Tool GamePlayScenceBabySpa::kTools[4] = {
    {"spa-scene/soap.mp3", 30, &GamePlayScenceBabySpa::foam, +1, &GamePlayScenceBabySpa::soapMoves, 255,
     kLeave},
    {"spa-scene/shower.mp3", 60, &GamePlayScenceBabySpa::foam, -1, &GamePlayScenceBabySpa::showerMoves, 0,
     255},
    {"spa-scene/towel.mp3", 60, &GamePlayScenceBabySpa::drops, -1, &GamePlayScenceBabySpa::towelMoves, kLeave,
     0},
    {"spa-scene/dryer.mp3", 100, nullptr, 0, &GamePlayScenceBabySpa::dryerMoves, kLeave, kLeave},
};

GamePlayScenceBabySpa::GamePlayScenceBabySpa() : StoryScene("GamePlayScenceBabySpa", kRow) {}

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
    armTap(buttonArmed[currentStep], toolButton[currentStep]);
}

bool GamePlayScenceBabySpa::storyTouchBegan(Vec2 p) {
    const int s = currentStep;
    toolMovedByTouch = false;
    if (tapped(buttonArmed[s], p)) {
        playEffect("selection.mp3", false);
        const Tool& t = kTools[s];
        armRub(toolOut[s], tool[s], t.target ? (this->*t.target)->getBoundingBox() : kDesignArea,
               movesLeft());
        toolButton[s]->setVisible(false);
        tool[s]->setVisible(true);
    }
    if (toolOut[s] && hit(tool[s], p)) {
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

int GamePlayScenceBabySpa::movesLeft() const {
    const Tool& t = kTools[currentStep];
    // Each counted move changes the target's opacity by one until it is past its end; the move after
    // that is done.
    if (!t.target) return kDryerMoves + 1 - std::min(this->*t.moves, kDryerMoves);
    const int opacity = (this->*t.target)->getOpacity();
    return t.change > 0 ? 241 - std::min(opacity, 240) : std::max(opacity, 5) - 4;
}

void GamePlayScenceBabySpa::itemWorking() {
    const int s = currentStep;
    const Tool& t = kTools[s];
    if (!t.target) {
        // Every move counts; the towel's count goes on, so the dryer keeps the towel's cadence.
        rubbed(toolOut[s]);
        if ((this->*t.moves)++ >= kDryerMoves) return stepDone();
        if (++towelMoves % t.every == 0) playEffect(t.sound, false);
        return;
    }
    Node* target = this->*t.target;
    if (!meets(tool[s], target)) return;
    int& moves = this->*t.moves;
    ++moves;
    rubbed(toolOut[s]);
    const int opacity = target->getOpacity();
    if (t.change > 0 ? opacity > 239 : opacity <= 5) return stepDone();
    target->setOpacity(uint8_t(opacity + t.change));
    if (moves % t.every == 0) playEffect(t.sound, false);
}

void GamePlayScenceBabySpa::stepDone() {
    const int s = currentStep;
    const Tool& t = kTools[s];
    stopAllEffect();
    disarm(toolOut[s]);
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
                   praise(s != kDryer ? Praise::SoundAndBurst : Praise::Sound);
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
    disarm(toolOut[s]);
    tool[s]->runAction(MoveTo::create(0.3, toolHome[s]));
    Steps(this)
        .after(0.29,
               [this, s] {
                   tool[s]->setVisible(false);
                   armTap(buttonArmed[s], toolButton[s]);
                   toolButton[s]->setVisible(true);
               })
        .run();
}
