/*
 * Runs the birthday party from the food to the photo. The child taps five foods in order, four
 * cake steps taken from the kCake table, ten decorations in whatever order they like, and finally
 * the camera. storyTouchBegan() dispatches the taps, and foodStepEnd() and decorationCheck()
 * decide when one stage gives way to the next, arming its targets from timed Steps. takePhoto()
 * strips the scene and starts a capture that ends in onScreenShot(), which either opens the
 * snapshot screen or gives the camera back.
 */
#include "scenes/GamePlaySceneBirthday.h"

#include <algorithm>
#include <iterator>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"
#include "shell/GamePlaySceneSnapShot.h"
#include "shell/Screens.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "birthday-scene/speaking/start.mp3",
    .nextPlace = {500, 900},
};

}  // namespace

// The cake, one row a tap: the tap's flag and node, the animation it starts (with a sound looping
// until the burst, or none), the seconds until the burst and the next tap's hint, which is armed
// 0.3 s after them. The last tap leads to the decorations instead.
struct GamePlaySceneBirthday::CakeStep {
    // Pointers to members, because the table is shared and constant while the flags and nodes
    // belong to one scene and are found in build().
    bool GamePlaySceneBirthday::*on;
    engine::Node* GamePlaySceneBirthday::*node;
    const char* animation;
    // Null where the step has no looping sound; storyTouchBegan() then neither starts nor stops
    // effects for it.
    const char* loopSound;
    // Seconds from the tap. For the mixture the burst comes at 3 s and the bowl is armed at 3.3 s.
    double burstAfter;
    const char* nextHint;
};
// The row order is the playing order, since row c arms row c + 1. The touch handler relies on four
// rows, with the last one treated apart. The oven stands in two rows, for start and stop, and its
// two flags tell those taps apart.
const GamePlaySceneBirthday::CakeStep GamePlaySceneBirthday::kCake[4] = {
    {&GamePlaySceneBirthday::mixtureOn, &GamePlaySceneBirthday::mixture, "mixtureMove",
     "birthday-scene/cream-pour.mp3", 3, "cakeAnim"},
    {&GamePlaySceneBirthday::bowlOn, &GamePlaySceneBirthday::bowl, "cakeMove", nullptr, 2.5,
     "oweanBtnOnAnim"},
    {&GamePlaySceneBirthday::ovenStartOn, &GamePlaySceneBirthday::oven, "owenRunning", nullptr, 2.5,
     "oweanBtnOFAnim"},
    {&GamePlaySceneBirthday::ovenStopOn, &GamePlaySceneBirthday::oven, "animation0", nullptr, 2.5, nullptr},
};

GamePlaySceneBirthday::GamePlaySceneBirthday() : StoryScene("GamePlaySceneBirthday", kRow) {}

Scene* GamePlaySceneBirthday::createScene() {
    return storyScene<GamePlaySceneBirthday>();
}

void GamePlaySceneBirthday::build() {
    firstRoom = seek(sceneRoot, "bg");
    kitchen = seek(sceneRoot, "bg1");
    decoLayer = seek(sceneRoot, "deco");
    decoRow = seek(decoLayer, "splash");
    girl = seek(firstRoom, "girl");
    playTimeline(girl, "Skel_MomyChild_1.csb", "momAnim", true);
    decoTimeline = playTimeline(decoLayer, "S11_decoLayer.csb");
    // Hidden until the burst of the last cake step, though its nodes are looked up and animated
    // from here on.
    decoLayer->setVisible(false);
    // The same lookup as decorations[3] below, so the balloons are also what the fourth choice
    // reveals.
    balloons = seek(decoLayer, "item4");
    playTimeline(balloons, "S11_BaloonLay.csb", "SplashAnim", true);
    balloons->setVisible(false);
    mother = seek(decoLayer, "mommy");
    playTimeline(mother, "Skel_MomyChild_1.csb", "momAnim", true);
    father = seek(decoLayer, "dady");
    playTimeline(father, "Skel_dady.csb", "dadyAnim", true);
    baby = seek(decoLayer, "baby");
    playTimeline(baby, "Skel_Child.csb", "babyBreathAnim", true);
    popup = seek(sceneRoot, "popup");
    popupTimeline = playTimeline(popup, "NewLayerPopup.csb");
    addEyeLens(girl, kMotherEye);
    addEyeLens(mother, kMotherEye);
    addEyeLens(father, kFatherEye);
    addEyeLens(baby, kBabyEye);
    camera = seek(decoLayer, "camera");
    mixture = seek(kitchen, "mixture");
    bowl = seek(kitchen, "bowl");
    // Node and animation names have to match the scene file letter for letter, odd spellings
    // included.
    oven = seek(kitchen, "maicrowavw_253");
    // Choice i and decoration i form a pair: a tap on "sItem3" hides it and shows "item3".
    for (int i = 0; i < 10; ++i) {
        choices[i] = seek(decoRow, numbered("sItem", i + 1, ""));
        scaleUpDown(choices[i], 0.5f, 0.9f, 1.0f);
        decorations[i] = seek(decoLayer, numbered("item", i + 1, ""));
    }
    for (int i = 0; i < 5; ++i) foods[i] = seek(firstRoom, numbered("item", i + 1, ""));
}

// The next button is hidden for good; its place still restarts the party.
void GamePlaySceneBirthday::moreButtons() {
    nextButton->setVisible(false);
}

void GamePlaySceneBirthday::opening() {
    Steps(this)
        .after(1, [this] { sceneTimeline->play("FoodItemAnim", false); })
        .after(1.8,
               [this] {
                   popupTimeline->play("pop4Anim", false);
                   playEffect("birthday-scene/speaking/pop1.mp3", false);
               })
        .after(3.3,
               [this] {
                   sceneTimeline->play("item1Anim", true);
                   armTap(foodOn[0], foods[0]);
               })
        .run();
}

bool GamePlaySceneBirthday::storyTouchBegan(Vec2 p) {
    // A copy for the delayed steps, because foodStepEnd() changes foodIndex.
    const int k = foodIndex;
    if (tapped(foodOn[k], p)) {
        playEffect("selection.mp3", false);
        // Sound files count from 0 and animations from 1: the first food plays "0.mp3" and
        // "item1Apply".
        playEffect(numbered("birthday-scene/speaking/", k, ".mp3"), false);
        Steps(this)
            .after(0.3, [this, k] { sceneTimeline->play(numbered("item", k + 1, "Apply"), false); })
            .alongside(0.5, say(numbered("birthday-scene/", k, ".mp3")))
            .after(3, [this] { foodStepEnd(); })
            .run();
    }
    // The cake, one tap a row.
    for (int c = 0; c < 4; ++c) {
        // A reference into the constant table, so the delayed steps can still use it after this
        // method has returned.
        const CakeStep& step = kCake[c];
        if (!tapped(this->*step.on, p)) continue;
        playEffect("selection.mp3", false);
        sceneTimeline->play(step.animation, false);
        if (step.loopSound) playEffect(step.loopSound, true);
        if (c < 3) {
            Steps(this)
                .after(step.burstAfter,
                       [this, &step] {
                           // This silences every effect, not just the loop, so it comes before
                           // praise() and leaves any sound started there alone.
                           if (step.loopSound) stopAllEffect();
                           praise(Praise::Burst);
                           sceneTimeline->play(step.nextHint, true);
                       })
                .after(0.3, [this, &next = kCake[c + 1]] { armTap(this->*next.on, this->*next.node); })
                .run();
        } else {
            // After the oven is stopped, the decorations appear at 2.5 s and take taps at 2.5 + 1
            // + 0.3 = 3.8 s.
            Steps(this)
                .after(step.burstAfter,
                       [this] {
                           praise(Praise::Burst);
                           decoLayer->setVisible(true);
                       })
                .after(1, [this] { decoTimeline->play("SplashAnim", false); })
                .after(0.3,
                       [this] {
                           // All ten are armed together; unlike the foods and the cake they have
                           // no order.
                           for (int i = 0; i < 10; ++i) armTap(decoOn[i], choices[i]);
                       })
                .run();
        }
    }
    for (int i = 0; i < 10; ++i) {
        if (!tapped(decoOn[i], p)) continue;
        playEffect("selection.mp3", false);
        playEffect("birthday-scene/selection-things.mp3", false);
        decoIndex = i;
        // The step 0.2 s later reads the member decoIndex, which another tap in between would
        // overwrite. Touches stay shut out until the picture has been swapped.
        disableSceneTouch();
        Steps(this)
            .after(0.2,
                   [this] {
                       decorations[decoIndex]->setVisible(true);
                       choices[decoIndex]->setVisible(false);
                       enableSceneTouch();
                   })
            .after(0.1, [this] { decorationCheck(); })
            .run();
    }
    // The camera answers only once the family is in and it is shown.
    if (camera->isVisibleInTree() && tapped(cameraOn, p, true)) takePhoto();
    return true;
}

void GamePlaySceneBirthday::foodStepEnd() {
    // The first three foods each arm the next at once: after food 0, foodIndex is 1 and
    // "item2Anim" plays.
    if (foodIndex < 3) {
        ++foodIndex;
        sceneTimeline->play(numbered("item", foodIndex + 1, "Anim"), true);
        armTap(foodOn[foodIndex], foods[foodIndex]);
    } else if (foodIndex == 3) {
        // The fifth food comes only after "FoodItemBack", 1 + 2.2 = 3.2 s from here. foodIndex
        // changes in the same step that arms it, so index and flag stay in line.
        Steps(this)
            .after(1, [this] { sceneTimeline->play("FoodItemBack", false); })
            .after(2.2,
                   [this] {
                       foodIndex = 4;
                       sceneTimeline->play("item5Anim", true);
                       armTap(foodOn[4], foods[4]);
                   })
            .run();
    } else {
        // After the fifth food the kitchen is shown at 2.5 s. "bowlMoveBack" starts in a step of
        // its own just after, and the mixture is armed 1.5 s later.
        Steps(this)
            .after(2.5,
                   [this] {
                       praise(Praise::Burst);
                       kitchen->setVisible(true);
                   })
            .after(0.01, [this] { sceneTimeline->play("bowlMoveBack", false); })
            .after(1.5,
                   [this] {
                       sceneTimeline->play("mixtureBlink", true);
                       armTap(mixtureOn, mixture);
                       playEffect("birthday-scene/speaking/abc.mp3", false);
                   })
            .run();
    }
}

// When the last choice is taken the family comes in. Two quick last taps each run a check after
// both choices are gone; the row, hidden by the first, keeps the second from doing it again.
void GamePlaySceneBirthday::decorationCheck() {
    // A decoOn flag that is still set means a choice is left. This holds because the choices are
    // armed together and each accepted tap clears its own flag.
    if (std::any_of(std::begin(decoOn), std::end(decoOn), [](bool on) { return on; }) ||
        !decoRow->isVisible())
        return;
    balloons->setVisible(true);
    decoRow->setVisible(false);
    Steps(this)
        .after(0.5,
               [this] {
                   mother->setVisible(true);
                   father->setVisible(true);
                   baby->setVisible(true);
                   camera->setVisible(true);
                   armTap(cameraOn, camera);
                   playEffect("birthday-scene/speaking/lets-celebrate.mp3", false);
               })
        .after(1,
               [this] {
                   popupTimeline->play("pop5Anim", false);
                   playEffect("birthday-scene/speaking/pop2.mp3", false);
               })
        .run();
}

// The photo is taken without the buttons, the burst or the camera in it. The listeners stay until
// the capture has succeeded (the closed gate keeps touches out meanwhile), so a failed capture
// leaves a scene the child can go on with.
void GamePlaySceneBirthday::takePhoto() {
    // onScreenShot() opens the gate again for a failed capture as well as a successful one;
    // without that call the scene would stay deaf to touches.
    disableSceneTouch();
    playEffect("camera.mp3", false);
    playEffect("completion.mp3", false);
    burstParticle->setVisible(false);
    homeButton->setVisible(false);
    nextButton->setVisible(false);
    camera->setVisible(false);
    Node::setScale(1);
    TextureStore::instance()->dropAll();
    // The capture reports back later, when the scene may already be gone. The weak reference then
    // yields null and the result is dropped.
    WeakRef<GamePlaySceneBirthday> self(this);
    captureFrame(
        [self](bool ok, const std::string& path) {
            if (GamePlaySceneBirthday* party = self.get()) party->onScreenShot(ok, path);
        },
        GamePlaySceneSnapShot::kPhotoFile);
}

void GamePlaySceneBirthday::onScreenShot(bool succeeded, const std::string&) {
    setSceneScale(this);
    setSceneScale(this);
    enableSceneTouch();
    // The next button is left out on purpose, as moreButtons() has hidden it for good.
    homeButton->setVisible(true);
    // Showing the camera is all that a second try gets here. It isn't armed again, so cameraOn has
    // to outlast the tap that took the photo.
    camera->setVisible(true);
    if (!succeeded) {
        log("birthday: the photo could not be taken; the camera waits for another tap");
        return;
    }
    Stage::instance()->inputRouter()->removeAllListeners();
    // Built from the same file name that takePhoto() gave to the capture, so the two must stay in
    // step.
    Sprite* photo = Sprite::create(Files::instance()->dataFolder() + GamePlaySceneSnapShot::kPhotoFile);
    photo->setPosition(320, 480);
    addChild(photo, 40);
    showScreen("GamePlaySceneSnapShot", 0.8);
}
