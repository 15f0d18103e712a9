/*
 * Leads the player through four button taps in a fixed order. The opening arms the first button,
 * storyTouchBegan turns a tap on an armed button into its treatment, and the treatment's timed
 * steps arm the next button, until the fourth one finishes the scene. The order lives only in this
 * chain of arming: btnArmed is the shared state, and a treatment that did not arm its successor
 * would leave the player stuck.
 */
#include "scenes/GamePlayScenceBabyTreatment.h"

#include <string>

#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "first-visit-to-doctor/speaking/start.mp3",
    .nextSound = true,
};

}  // namespace

GamePlayScenceBabyTreatment::GamePlayScenceBabyTreatment()
    : StoryScene("GamePlayScenceBabyTreatment", kRow) {}

Scene* GamePlayScenceBabyTreatment::createScene() {
    return storyScene<GamePlayScenceBabyTreatment>();
}

void GamePlayScenceBabyTreatment::build() {
    baby = seek(sceneRoot, "baby");
    babyTimeline = playTimeline(baby, "Skel_ChildTreatment.csb", "babyBreathAnim", true);
    addEyeLens(baby, kBabyEye);
    machinw = seek(sceneRoot, "machinw");
    machineTimeline = playTimeline(machinw, "S7_WMLayer_0.csb");
    pop = seek(sceneRoot, "pop");
    popTimeline = playTimeline(pop, "S6_popup.csb");
    pop->setVisible(false);
    // The node names count from 1 and the array from 0, so "btn3" is stored in btn[2].
    for (int n = 1; n <= 4; ++n) btn[n - 1] = seek(sceneRoot, "btn" + std::to_string(n));
}

void GamePlayScenceBabyTreatment::opening() {
    // The delays add up: the pop-up appears 2.8 s in, and the first button is armed 3.5 s later,
    // at 6.3 s.
    Steps(this)
        .after(1.3, [this] { sceneTimeline->play("ButtonSAnim", false); })
        .after(1.5,
               [this] {
                   pop->setVisible(true);
                   playEffect("first-visit-to-doctor/speaking/popup.mp3", false);
                   popTimeline->play("popupAnim3", false);
               })
        .after(3.5, [this] { arm(0); })
        .run();
}

bool GamePlayScenceBabyTreatment::storyTouchBegan(Vec2 p) {
    // The loop goes on after a hit, yet one touch cannot run two treatments in a row, because the
    // next button is armed in a delayed step, long after this call has returned.
    for (int n = 0; n < 4; ++n) {
        if (!tapped(btnArmed[n], p)) continue;
        playEffect("selection.mp3", false);
        switch (n) {
            case 0:
                treatment1();
                break;
            case 1:
                treatment2();
                break;
            case 2:
                treatment3();
                break;
            default:
                treatment4();
                break;
        }
    }
    return true;
}

void GamePlayScenceBabyTreatment::arm(int n) {
    // With n = 2 this plays "btn3Anim" in a loop and arms btnArmed[2] for the node "btn3".
    sceneTimeline->play("btn" + std::to_string(n + 1) + "Anim", true);
    armTap(btnArmed[n], btn[n]);
}

void GamePlayScenceBabyTreatment::treatment1() {
    sceneTimeline->play("btnClickAnim1", false);
    Steps(this).after(3.2, [this] { praise(); }).after(0.2, [this] { arm(1); }).run();
}

// The breathing stops while the doctor looks.
void GamePlayScenceBabyTreatment::treatment2() {
    // Holding the frame the loop has just reached freezes the pose without a jump. The hold does
    // not end by itself, so the step 3.2 s later has to play the breathing again.
    babyTimeline->holdAt(babyTimeline->getCurrentFrame());
    sceneTimeline->play("btnClickAnim2", false);
    playEffect("ex_8.mp3", false);
    Steps(this)
        .after(3.2,
               [this] {
                   babyTimeline->play("babyBreathAnim", true);
                   praise();
               })
        .after(0.2, [this] { arm(2); })
        .run();
}

// The baby sips its medicine; independently the treatment ends and button 4 comes in.
void GamePlayScenceBabyTreatment::treatment3() {
    sceneTimeline->play("btnClickAnim3", false);
    Steps(this)
        .after(1.3,
               [this] {
                   playEffect("first-visit-to-doctor/sip sound.mp3", false);
                   babyTimeline->play("girlLipsing", true);
               })
        .run();
    // This second chain also counts from the tap, not from the sip. The sipping loop therefore
    // runs from 1.3 s to 3.2 s, where breathing replaces it, and button 4 is armed at 3.2 + 0.2 +
    // 1.1 = 4.5 s, after its move in.
    Steps(this)
        .after(3.2,
               [this] {
                   babyTimeline->play("babyBreathAnim", true);
                   praise();
               })
        .after(0.2, [this] { sceneTimeline->play("btn4Move", false); })
        .after(1.1, [this] { arm(3); })
        .run();
}

// The weighing: the baby lies on the machine, so it is hidden here.
void GamePlayScenceBabyTreatment::treatment4() {
    sceneTimeline->play("btnClickAnim4", false);
    machineTimeline->play("WMAnim", false);
    // The weighing sound loops, so it has to be stopped explicitly in the step that brings the
    // baby back. The baby is hidden from 0.2 s to 4.7 s, and the scene finishes at 5.8 s.
    Steps(this)
        .after(0.2,
               [this] {
                   baby->setVisible(false);
                   playEffect("first-visit-to-doctor/weight.mp3", true);
               })
        .after(4.5,
               [this] {
                   stopAllEffect();
                   baby->setVisible(true);
                   praise();
               })
        .after(1.1, [this] { finish(); })
        .run();
}
