/*
 * Runs the baby's check-up as three timed tool sequences, each unlocked by the one before it.
 * build() finds the nodes and timelines, opening() arms the first tool button, and a touch that
 * toolTaken() accepts starts that tool's chain of Steps. The stethoscope and weight chains end by
 * arming the next button, while the height chain ends in finish(). One index from 0 to 2 ties
 * kTools and the tool arrays together, so they must all keep the same order.
 */
#include "scenes/GamePlayScenceChildBirth1.h"

#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "sounds/startSP.mp3",
    .nextSound = true,
};

// The three tools, in the order the child uses them.
struct Tool {
    const char* layer;
    const char* timeline;
    const char* animation;
    const char* sound;     // looping while the tool measures
    const char* measured;  // said when the measuring ends, 4 s after it began (the stethoscope: none)
};
const Tool kTools[3] = {
    {"stelescop", "S3_steleScopLaywr.csb", "steleScopAnim", "mommy-treatment-scene/stethoscope.wav", nullptr},
    {"weightMachine", "S3_WMLayer.csb", "WMAnim", "mommy-treatment-scene/WeightMear.mp3",
     "mommy-treatment-scene/speaking/baby-weight.mp3"},
    {"scaleMachine", "S3_scaleMachineLaywer.csb", "scaleAnim", "mommy-treatment-scene/HeightMear.mp3",
     "ex_6.mp3"},
};

}  // namespace

GamePlayScenceChildBirth1::GamePlayScenceChildBirth1() : StoryScene("GamePlayScenceChildBirth1", kRow) {}

Scene* GamePlayScenceChildBirth1::createScene() {
    return storyScene<GamePlayScenceChildBirth1>();
}

void GamePlayScenceChildBirth1::build() {
    baby = seek(sceneRoot, "baby");
    playTimeline(baby, "Skel_Child.csb", "babyBreathAnim", true);
    addEyeLens(baby, kBabyEye);
    playTimeline(seekPath(sceneRoot, {"stelescop", "stelescop", "heat"}), "S3_heartLayer.csb", "heartAnim",
                 true);
    bubble = playTimeline(seek(sceneRoot, "popup"), "S2_popUpLayer.csb");
    Node* buttonLayer = seek(sceneRoot, "btnLayer");
    buttons = playTimeline(buttonLayer, "S3_BtnLayer.csb");
    // The layers are looked up from the scene root but the buttons from the button layer, where
    // names count from 1: index 0 is "btn1".
    for (int i = 0; i < 3; ++i) {
        toolButton[i] = seek(buttonLayer, numbered("btn", i + 1));
        toolLayer[i] = seek(sceneRoot, kTools[i].layer);
        toolTimeline[i] = playTimeline(toolLayer[i], kTools[i].timeline);
    }
}

void GamePlayScenceChildBirth1::opening() {
    playEffect("mommy-treatment-scene/speaking/start-checking-baby.mp3", false);
    // Each delay counts from the step before it: button 1 slides in at 6.5 s, starts its loop at 8
    // s and takes taps from 8.8 s.
    Steps(this)
        .after(2,
               [this] {
                   bubble->play("popupAnim3", false);
                   playEffect("mommy-treatment-scene/speaking/pop3.mp3", false);
               })
        .after(4.5, [this] { buttons->play("btn1Move", false); })
        .after(1.5, [this] { buttons->play("btn1Anim", true); })
        .after(0.8, [this] { armTap(toolOn[0], toolButton[0]); })
        .run();
}

// The tests need no else: a later tool is armed only at the end of the running tool's chain, so
// one touch starts one tool.
bool GamePlayScenceChildBirth1::storyTouchBegan(Vec2 p) {
    if (toolTaken(0, p)) stethoscope();
    if (toolTaken(1, p)) weightMachine();
    if (toolTaken(2, p)) heightScale();
    return true;
}

bool GamePlayScenceChildBirth1::toolTaken(int i, Vec2 p) {
    if (!tapped(toolOn[i], p)) return false;
    if (i == 2) playEffect("mommy-treatment-scene/speaking/baby-height.mp3", false);
    playEffect("selection.mp3", false);
    buttons->play(numbered("btn", i + 1, "MoveBack"), false);
    return true;
}

void GamePlayScenceChildBirth1::measure(int i) {
    baby->setVisible(false);
    toolLayer[i]->setVisible(true);
    toolTimeline[i]->play(kTools[i].animation, false);
    playEffect(kTools[i].sound, true);
}

// Takes 1 or 2 only, because entry 0 of kTools has a null line. The baby stays hidden here; the
// calling chain shows it again about a second later.
void GamePlayScenceChildBirth1::measured(int i) {
    // The looping sound is stopped before the line starts; in the other order the line would be
    // silenced too.
    stopAllEffect();
    toolLayer[i]->setVisible(false);
    playEffect(kTools[i].measured, false);
}

void GamePlayScenceChildBirth1::stethoscope() {
    // Measuring runs from 1 s to 6 s and is ended in the chain itself, as measured() cannot serve
    // index 0. The weight machine's button takes taps at 12.9 s.
    Steps(this)
        .after(1, [this] { measure(0); })
        .after(5,
               [this] {
                   stopAllEffect();
                   baby->setVisible(true);
                   toolLayer[0]->setVisible(false);
                   praise();
               })
        .after(1.2, [this] { bubble->play("popupAnim4", false); })
        .alongside(0.2, say("mommy-treatment-scene/speaking/pop4.mp3"))
        .after(4.2,
               [this] {
                   buttons->play("btn2Move", false);
                   playEffect("ex_3.mp3", false);
               })
        .after(1, [this] { buttons->play("btn2Anim", true); })
        .after(0.5,
               [this] {
                   currentTool = 1;
                   armTap(toolOn[1], toolButton[1]);
               })
        .run();
}

void GamePlayScenceChildBirth1::weightMachine() {
    // alongside() hangs off the step before it without holding up the chain: measuring starts at 1
    // s, measured() runs at 5 s and the baby is back at 6.1 s, not 10.1 s.
    Steps(this)
        .after(1, [this] { measure(1); })
        .alongside(4, [this] { measured(1); })
        .after(5.1,
               [this] {
                   baby->setVisible(true);
                   playEffect("ex_11.mp3", false);
                   praise();
               })
        .after(1,
               [this] {
                   playEffect("mommy-treatment-scene/speaking/pop5.mp3", false);
                   bubble->play("popupAnim5", false);
               })
        .after(4.2, [this] { buttons->play("btn3Move", false); })
        .after(1, [this] { buttons->play("btn3Anim", true); })
        .after(0.5,
               [this] {
                   currentTool = 2;
                   armTap(toolOn[2], toolButton[2]);
               })
        .run();
}

void GamePlayScenceChildBirth1::heightScale() {
    // Measuring starts at 1 s and ends at 5 s, the baby returns at 6.2 s and finish() follows at
    // 7.2 s.
    Steps(this)
        .after(1, [this] { measure(2); })
        .alongside(4, [this] { measured(2); })
        .after(5.2,
               [this] {
                   baby->setVisible(true);
                   praise();
               })
        .after(1, [this] { finish(); })
        .run();
}
