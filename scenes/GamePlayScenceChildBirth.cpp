/*
 * Plays the check-up as two tool steps and then the birth, with no further tap needed to leave.
 * The opening arms the first tool button, its tap runs the ultrasound, and the end of that chain
 * arms the second button for the stethoscope, whose chain goes on to the birth and the change of
 * scene. Touches are judged by the toolOn flags alone; currentTool only tells the opening which
 * button to arm.
 */
#include "scenes/GamePlayScenceChildBirth.h"

#include "engine/media/widgets.h"
#include "engine/scenefile/lookup.h"
#include "engine/scenefile/scenefile.h"
#include "scenes/Steps.h"

using namespace engine;

namespace {

const StoryRow kRow{
    .startPrompt = "mommy-treatment-scene/speaking/start.mp3",
    .ambience = "expr/exp",
    .ambienceCount = 9,
};

}  // namespace

GamePlayScenceChildBirth::GamePlayScenceChildBirth() : StoryScene("GamePlayScenceChildBirth", kRow) {}

Scene* GamePlayScenceChildBirth::createScene() {
    return storyScene<GamePlayScenceChildBirth>();
}

void GamePlayScenceChildBirth::build() {
    mother = seek(sceneRoot, "momy");
    playTimeline(mother, "Skel_MomyChild_2.csb", "momAnim1", true);
    // The baby is looked up inside the mother's node, so mother has to be found first. The
    // stethoscope chain makes it visible at the birth.
    baby = seek(mother, "childBone");
    addEyeLens(mother, kMotherEye);
    // The timeline is kept because the one bubble serves twice, with "popupAnim1" in the opening
    // and "popupAnim2" after the ultrasound.
    bubble = playTimeline(seek(sceneRoot, "popup"), "S2_popUpLayer.csb");
    playTimeline(seek(seek(sceneRoot, "steleScope"), "heat"), "S3_heartLayer.csb", "heartAnim", true);
    for (int i = 0; i < 2; ++i) toolButton[i] = seek(sceneRoot, "btn" + std::to_string(i + 1));
}

void GamePlayScenceChildBirth::opening() {
    // The button gets 1.2 s to move in before it pulses, and is armed another 0.4 s later, so a
    // tap on it while it is still moving does nothing.
    Steps(this)
        .after(1.6, [this] { bubble->play("popupAnim1", false); })
        .alongside(0.7, say("mommy-treatment-scene/speaking/pop1.mp3"))
        .after(4.3, [this] { sceneTimeline->play("btn1Move", false); })
        .after(1.2, [this] { sceneTimeline->play("btn1Anim", true); })
        .after(0.4, [this] { armTap(toolOn[currentTool], toolButton[currentTool]); })
        .run();
}

bool GamePlayScenceChildBirth::storyTouchBegan(Vec2 p) {
    // Tool button 1 answers only to its own flag: once the stethoscope is armed, a tap at its
    // place must not run the ultrasound again.
    if (tapped(toolOn[0], p)) ultrasound();
    // Both tests run on every touch, but the ultrasound arms this flag only at the end of its
    // delayed steps, so the tap that starts it cannot also start the stethoscope.
    if (tapped(toolOn[1], p)) stethoscope();
    return true;
}

void GamePlayScenceChildBirth::ultrasound() {
    playEffect("selection.mp3", false);
    sceneTimeline->play("btn1MoveBack", false);
    // The scan sound loops and needs the explicit stop, which comes before the praise and the
    // second spoken line so that it does not silence them.
    Steps(this)
        .after(0.5,
               [this] {
                   sceneTimeline->play("AlterSoundAnim", false);
                   playEffect("mommy-treatment-scene/altrasound.mp3", true);
               })
        .alongside(7, [this] { stopAllEffect(); })
        .after(8, [this] { praise(); })
        .after(1, [this] { bubble->play("popupAnim2", false); })
        .alongside(0.5, say("mommy-treatment-scene/speaking/pop2.mp3"))
        .after(4.2, [this] { sceneTimeline->play("btn2Move", false); })
        .after(1, [this] { sceneTimeline->play("btn2Anim", true); })
        .after(0.5,
               [this] {
                   currentTool = 1;
                   armTap(toolOn[1], toolButton[1]);
               })
        .run();
}

void GamePlayScenceChildBirth::stethoscope() {
    playEffect("selection.mp3", false);
    sceneTimeline->play("btn2MoveBack", false);
    // Counted from the tap, the looping sound runs from 0.5 s to 5 s, the birth animation starts
    // at 6 s, the baby is shown 2.5 s into it at 8.5 s, and the scene is left at 11.5 s. The baby
    // must not be shown earlier, or it would be seen before the animation brings it.
    Steps(this)
        .after(0.5,
               [this] {
                   sceneTimeline->play("StelescopAnim", false);
                   playEffect("mommy-treatment-scene/stethoscope.wav", true);
               })
        .after(4.5,
               [this] {
                   praise();
                   stopAllEffect();
               })
        .after(1,
               [this] {
                   sceneTimeline->play("babyBirth", false);
                   playEffect("mommy-treatment-scene/baby-appears.mp3", false);
               })
        .after(2.5,
               [this] {
                   baby->setVisible(true);
                   praise(Praise::Burst);
                   playEffect("mommy-treatment-scene/speaking/when-baby-appears.mp3", false);
               })
        .after(3,
               [this] {
                   praise(Praise::Burst);
                   leaveTo("GamePlayScenceChildBirth1");
               })
        .run();
}
